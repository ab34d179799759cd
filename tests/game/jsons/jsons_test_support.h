// A small game around the JSON-struct library: its rows in a link record
// with the game's 82 variable names, a data file whose scripts name the
// rows, loaded and prepared, so every call goes through the record as in
// the game. Helpers call the library's functions as script code would.
#pragma once

#include <initializer_list>
#include <string>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/data/link_record.h"
#include "tests/data/data_test_support.h"

namespace jsons_test {

using test_support::AppendedText;
using test_support::RaisedMessage;
using test_support::String;
using test_support::TextOf;
using test_support::Undefined;

class JsonsTest : public data_test::LoaderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Calls a compiled function of the library with the global struct as
  // self; the result belongs to the caller.
  RValue Call(CompiledScriptFunction function, std::initializer_list<RValue> args);
  // Calls it expecting a throw: the thrown value, or undefined with a test
  // failure when nothing is thrown.
  RValue Throws(CompiledScriptFunction function, std::initializer_list<RValue> args);
  // A method member of a struct called with the struct as self.
  RValue CallMember(const RValue& object, int32_t id, std::initializer_list<RValue> args);

  // `new` of the constructor whose function record is given.
  RValue New(const VSLFunctionRecord& constructor, std::initializer_list<RValue> args);
  // A builtin by name, with the global struct as self.
  RValue Builtin(const char* name, std::initializer_list<RValue> args);

  // The text of a parse exception's description and its position.
  std::string Description(const RValue& exception);
  double Position(const RValue& exception);
  // The message of a runtime error's exception struct.
  std::string ErrorMessage(const RValue& exception);
  // Buffers left in the table.
  int32_t LiveBuffers();
};

RValue Str(const char* text);
RValue Num(double x);

}  // namespace jsons_test
