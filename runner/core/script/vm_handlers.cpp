// The handler table of the interpreter, by opcode & 0x1F. Index 31 (the
// opcode of every break word) is the "popz" handler, which passes break
// words on to the break handler.
#include "runner/core/script/vm_instructions.h"

VMHandler g_VMHandlers[32] = {
    DoPush,        DoPushLocal,  DoPushGlobal,   DoPushBuiltin,   //  0- 3
    DoPushImmediate, DoPop,      DoDup,          DoConv,          //  4- 7
    DoMul,         DoDiv,        DoRem,          DoMod,           //  8-11
    DoAdd,         DoSub,        DoAnd,          DoOr,            // 12-15
    DoXor,         DoNeg,        DoNot,          DoShl,           // 16-19
    DoShr,         DoSet,        DoBranch,       DoBranchTrue,    // 20-23
    DoBranchFalse, DoCall,       DoPushEnv,      DoPopEnv,        // 24-27
    DoRet,         DoExit,       DoPopZ,         DoPopZ,          // 28-31
};
