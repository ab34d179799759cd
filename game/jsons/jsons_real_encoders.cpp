// jsons_real_encoder_detailed and jsons_real_encoder_string_format: a
// number as JSON number text, a mantissa with a decimal exponent or plain
// decimals. Numbers within the math epsilon of a whole number, and numbers
// that are not finite, are the `string` builtin's text of the value.
#include <cmath>
#include <string>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"

namespace {

RValue Number(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}

// True when the `string` text is the answer: the fractional part equals 0
// under the runtime's comparison, or the value is no finite number.
bool AsString(CInstance* self, const RValue* value, RValue& result) {
  Local fraction;
  Jsons_Call(jsons_fn::frac, self, fraction.value, {value});
  const RValue zero = Number(0);
  if (std::isfinite(RValue_ToReal(value)) && !Jsons_Equal(&fraction.value, &zero)) return false;
  Jsons_Call(jsons_fn::string, self, result, {value});
  return true;
}

// string_format(x, digits, decimals) with its padding spaces removed.
std::string Formatted(CInstance* self, double x, double digits, double decimals) {
  Local text, spaceless;
  const RValue number = Number(x), width = Number(digits), places = Number(decimals);
  Jsons_Call(jsons_fn::string_format, self, text.value, {&number, &width, &places});
  RValue space, nothing;
  RValue_InitString(&space, " ");
  RValue_InitString(&nothing, "");
  Jsons_Call(jsons_fn::string_replace_all, self, spaceless.value, {&text.value, &space, &nothing});
  RValue_Free(&space);
  RValue_Free(&nothing);
  return Jsons_TextOf(&spaceless.value);
}

}  // namespace

// The mantissa is not brought back below 10 when the rounding of its 14
// decimals carries it there (0.9999999999999999 gives 10e-1).
RValue& Jsons_RealEncoderDetailed(CInstance* self, CInstance*, RValue& result, int32_t argc,
                                  RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_real_encoder_detailed", self);
  RValue_Free(&result);
  const RValue* value = Jsons_Arg(argc, args, 0);
  if (AsString(self, value, result)) return result;
  Local magnitude, logarithm, exponent, scale;
  Jsons_Call(jsons_fn::abs_, self, magnitude.value, {value});
  Jsons_Call(jsons_fn::log10_, self, logarithm.value, {&magnitude.value});
  Jsons_Call(jsons_fn::floor_, self, exponent.value, {&logarithm.value});
  const RValue ten = Number(10);
  Jsons_Call(jsons_fn::power, self, scale.value, {&ten, &exponent.value});
  std::string text =
      Formatted(self, RValue_ToReal(value) / RValue_ToReal(&scale.value), 15, 14);
  // Trailing zeros go, and the point with them when nothing follows it.
  size_t n = text.size();
  char c = '0';
  while (n > 0 && c == '0') c = text[--n];
  text.resize(c == '.' ? n : n + 1);
  const RValue zero = Number(0);
  if (!Jsons_Equal(&exponent.value, &zero)) {
    Local power_text;
    Jsons_Call(jsons_fn::string, self, power_text.value, {&exponent.value});
    text += 'e';
    text += Jsons_TextOf(&power_text.value);
  }
  RValue_SetString(&result, text.c_str());
  return result;
}

// Fifteen decimals of the stored double, only the zeros at the end dropped.
RValue& Jsons_RealEncoderStringFormat(CInstance* self, CInstance*, RValue& result, int32_t argc,
                                      RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_real_encoder_string_format", self);
  RValue_Free(&result);
  const RValue* value = Jsons_Arg(argc, args, 0);
  if (AsString(self, value, result)) return result;
  std::string text = Formatted(self, RValue_ToReal(value), 30, 15);
  const size_t point = text.find('.');
  size_t n = text.size();
  if (point != std::string::npos) {
    while (n > point + 1 && text[n - 1] == '0') --n;
    if (n == point + 1) n = point;
  }
  text.resize(n);
  RValue_SetString(&result, text.c_str());
  return result;
}
