// Whole-file text through the text-file builtins. The slot a call opens is
// closed on every path, so no failure leaves it to be written back later.
#include "game/jsons/jsons_file_text.h"

#include <string>

#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/script_exception.h"

namespace {

class OpenFile {
 public:
  OpenFile(CInstance* self, const VSLFunctionRecord& open, const RValue* name) : self_(self) {
    Jsons_Call(open, self, id.value, {name});
  }
  ~OpenFile() {
    if (!open()) return;
    try {
      Close();
    } catch (KKVSLException& error) {
      RValue_Free(&error.value);
    }
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  void Close() {
    Local held, ignored;
    RValue_Copy(&held.value, &id.value);
    RValue_Free(&id.value);
    RValue_SetReal(&id.value, -1);
    Jsons_Call(jsons_fn::file_text_close, self_, ignored.value, {&held.value});
  }

  Local id;

 private:
  bool open() const { return RValue_Kind(&id.value) == KIND_NUMBER && id.value.real > 0; }
  CInstance* self_;
};

}  // namespace

void JsonsFile_ReadWhole(CInstance* self, const RValue* name, RValue* out) {
  OpenFile file(self, jsons_fn::file_text_open_read, name);
  Local line, eof, ignored;
  Jsons_Call(jsons_fn::file_text_read_string, self, line.value, {&file.id.value});
  // Joined here rather than one string addition per line, which would cost
  // the whole text again for each line of a long file.
  std::string text = Jsons_TextOf(&line.value);
  for (;;) {
    Jsons_Call(jsons_fn::file_text_eof, self, eof.value, {&file.id.value});
    if (RValue_ToBool(&eof.value)) break;
    Jsons_Call(jsons_fn::file_text_readln, self, ignored.value, {&file.id.value});
    Jsons_Call(jsons_fn::file_text_read_string, self, line.value, {&file.id.value});
    text += '\n';
    text += Jsons_TextOf(&line.value);
  }
  file.Close();
  RValue_Free(out);
  RValue_SetString(out, text.c_str());
}

void JsonsFile_WriteWhole(CInstance* self, const RValue* name, const RValue* text) {
  OpenFile file(self, jsons_fn::file_text_open_write, name);
  Local ignored;
  Jsons_Call(jsons_fn::file_text_write_string, self, ignored.value, {&file.id.value, text});
  file.Close();
}
