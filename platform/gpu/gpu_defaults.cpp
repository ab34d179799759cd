// The default states: no blending and every channel written; depth test
// "less" with writes and no stencil; solid fill, back faces culled, no
// scissor.
#include "platform/gpu/gpu_types.h"

namespace {

// Always passes and keeps the stored stencil value on every outcome, so enabling stencil with
// these faces changes nothing in the buffer.
const GpuStencilFace kKeepAlways = {.fail = GPU_STENCIL_KEEP,
                                    .depthFail = GPU_STENCIL_KEEP,
                                    .pass = GPU_STENCIL_KEEP,
                                    .func = GPU_COMPARE_ALWAYS};

}  // namespace

// ONE times source plus ZERO times destination gives the source unchanged, so turning enable on
// alone would still write the source. Every field passes CreateBlendState's checks.
const GpuBlendDesc GPU_DEFAULT_BLEND = {.enable = false,
                                        .srcColor = GPU_BLEND_ONE,
                                        .destColor = GPU_BLEND_ZERO,
                                        .colorOp = GPU_BLEND_OP_ADD,
                                        .srcAlpha = GPU_BLEND_ONE,
                                        .destAlpha = GPU_BLEND_ZERO,
                                        .alphaOp = GPU_BLEND_OP_ADD,
                                        .writeMask = GPU_WRITE_ALL};

// With LESS, only fragments nearer than the stored depth are written. The 0xFF masks cover all 8
// stencil bits. Both faces pass FaceValid even though stencil testing is off.
const GpuDepthStencilDesc GPU_DEFAULT_DEPTH_STENCIL = {.depthEnable = true,
                                                       .depthWrite = true,
                                                       .depthFunc = GPU_COMPARE_LESS,
                                                       .stencilEnable = false,
                                                       .stencilReadMask = 0xFF,
                                                       .stencilWriteMask = 0xFF,
                                                       .front = kKeepAlways,
                                                       .back = kKeepAlways};

const GpuRasterizerDesc GPU_DEFAULT_RASTERIZER = {
    .fill = GPU_FILL_SOLID, .cull = GPU_CULL_BACK, .scissorEnable = false};
