// The text alignments as compiled code sets them.
#include "runner/graphics/sprites/text.h"

void Draw_SetHAlign(int32_t align) { GR_Text_SetHAlign(align); }
void Draw_SetVAlign(int32_t align) { GR_Text_SetVAlign(align); }
