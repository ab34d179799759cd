// The GIF recording builtins: gif_open, gif_add_surface, gif_save and
// gif_save_buffer, entered among the miscellaneous rows.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/views/gif/gif_recording.h"

namespace {

// The result stays -1 unless Gif_Open runs, and Gif_Open's id may itself be -1.
void F_GifOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (argc < 2) {
    VM_ReportErrorText("gif_open: must specify dimensions for gif");
    return;
  }
  // Without a colour the background is entry 0, black's.
  const uint32_t background = argc > 2 ? Arg_GetUint32(args, 2) : 0;
  RValue_SetReal(&result, Gif_Open(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), background));
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, -1);
  int32_t x = 0, y = 0;
  // The offset is used only when both x and y are given; otherwise the frame is taken from (0, 0).
  if (argc >= 5) {
    x = Arg_GetInt32(args, 3);
    y = Arg_GetInt32(args, 4);
  }
  // Quality 0 keeps the fixed palette; any other, or none, quantises.
  const bool fixed_palette = argc >= 6 && Arg_GetInt32(args, 5) == 0;
  if (Gif_AddSurface(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), x, y,
                     fixed_palette)) {
    RValue_SetReal(&result, 0);
  }
}

// 0 when the image was written, -1 otherwise.
void F_GifSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, Gif_Save(Arg_GetInt32(args, 0), Arg_GetString(args, 1)) ? 0 : -1);
}

// The result is the id of a buffer that the caller owns, or -1.
void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, Gif_Finish(Arg_GetInt32(args, 0)));
}

}  // namespace

void Function_Gif_Register() {
  // The third field is the argument count. gif_open's -1 goes with its own argc checks, which
  // allow either two or three arguments.
  static constexpr BuiltinRow kRows[] = {
      {"gif_add_surface", F_GifAddSurface, 3},
      {"gif_save", F_GifSave, 2},
      {"gif_save_buffer", F_GifSaveBuffer, 1},
      {"gif_open", F_GifOpen, -1},
  };
  BuiltinRows_Register(kRows);
}
