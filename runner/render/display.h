// The display: the graphics device, its swap chain on the game window and
// the sizes around them. Start-up ("Init Graphics") calls GR_D3D_Init;
// display changes resize the chain; a lost device is made again; failed
// device calls are reported through GR_D3D_CheckHResult. Frames are drawn
// straight into the back buffer (the window's own framebuffer where the
// device has one), or into a multisampled screen target copied to it at
// present.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_device.h"

struct D3DTexture;

// DisplayFlags, the header's display flag word.
constexpr uint32_t DISPLAY_FULLSCREEN = 0x1;
constexpr uint32_t DISPLAY_VSYNC = 0x2;
constexpr uint32_t DISPLAY_INTERPOLATE = 0x8;
constexpr uint32_t DISPLAY_KEEP_ASPECT = 0x10;
constexpr uint32_t DISPLAY_SHOW_WINDOW_ONCE = 0x4000;

struct D3DDisplay {
  IGpuDevice* device;  // null: nothing reaches a device
  GpuSwapChain* swap_chain;
  GpuTexture* back_buffer;
  GpuView* back_buffer_view;
  // Drawn with the back buffer; null where the window has none.
  GpuTexture* back_buffer_depth;
  GpuView* back_buffer_depth_view;
  GpuFeatureLevel feature_level = GPU_FEATURE_LEVEL_9_1;
  int32_t multisample_support;  // bit n set: n samples usable
  int32_t multisample_level;  // chosen; 0 none
  GpuBackend window = {GPU_BACKEND_NULL, nullptr};
  uint32_t flags;
  int32_t swap_width, swap_height;
  int32_t current_width, current_height;
  int32_t back_buffer_width, back_buffer_height;
  int32_t render_width, render_height;
  int32_t window_width, window_height;
  // The windowed size kept while fullscreen; -1 none.
  int32_t saved_width = -1, saved_height = -1;
  // And where the window's client area was; leaving full screen puts the
  // window back there.
  bool saved_place;
  int32_t saved_x, saved_y;
  // The size for the next display reset; -1 none.
  int32_t requested_width = -1, requested_height = -1;
  bool fullscreen_wanted;
  bool fullscreen_active;
  bool keep_aspect;
  bool size_unchanged;
  bool resizing;  // the window ignores size changes meanwhile
  bool vsync = true;
  bool device_lost_reported;
  int32_t display_width, display_height;
  GpuAdapterDesc adapter;
  int32_t white_texture_id = -1;
  D3DTexture* white_texture;
  int32_t viewport[4];
};
extern D3DDisplay g_D3DDisplay;
// Shared with the window: byte 0 the window has focus, byte 1 fullscreen.
extern uint8_t SharedDisplayBlock[16];
// The 1 x 1 white texture of untextured primitives.
D3DTexture* WhiteTexture();

// Device creation goes through this (Gpu_CreateDevice unless replaced);
// tests hand out recording or failing devices.
using GpuDeviceFactory = int32_t (*)(const GpuBackend& backend, GpuDriverKind driver,
                                     IGpuDevice** device);
void GR_D3D_SetDeviceFactory(GpuDeviceFactory factory);

// Start-up: the window (its backend) and its client size, and the header's
// flag word. False only when the desktop is neither 16- nor 32-bit; without
// a working device it returns true and nothing is drawn.
bool GR_D3D_Init(const GpuBackend& window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_InitDisplay(const GpuBackend& window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(const GpuBackend& window, int32_t width, int32_t height,
                            uint32_t flags);
void GR_D3D_RecreateDevice();
// Shutdown; afterwards GR_D3D_Init may run again.
void GR_D3D_Release();
void GR_D3D_Shutdown();

bool GR_D3D_ResetDisplay();
void GR_D3D_ApplyWindowSize();
void GR_D3D_UpdateWindowSize();
void GR_D3D_ApplyPendingWindowSize();
void GR_D3D_SetRenderSize(int32_t width, int32_t height);
void GR_D3D_GetRenderSize(int32_t* width, int32_t* height);
int32_t GR_D3D_GetBackBufferWidth();
int32_t GR_D3D_GetBackBufferHeight();
bool GR_D3D_GetInterpolation();
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetAntialias(int32_t level);
void GR_D3D_SetVsync(bool flag);
bool GR_D3D_ShadersSupported();

// Reports a failed device call (nothing for a success, or once a removed
// device was reported): a message box, or the debug console for a device
// that is gone.
void GR_D3D_CheckHResult(int32_t result, const char* call, const char* path, int32_t line);
extern const char* const kDisplaySource;

// Display queries and mode changes of the display builtins.
int32_t GR_D3D_GetDesktopColourDepth();
int32_t GR_D3D_GetDesktopFrequency();
int32_t GR_D3D_GetCursorX();
int32_t GR_D3D_GetCursorY();
void GR_D3D_SetCursorPos(int32_t x, int32_t y);
bool GR_D3D_SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits);
bool GR_D3D_SetDisplaySize(int32_t width, int32_t height);
bool GR_D3D_SetDisplayFrequency(int32_t frequency);
bool GR_D3D_SetDisplayColourDepth(int32_t bits);
bool GR_D3D_TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits);
int32_t GR_D3D_GetDisplayWidth();
int32_t GR_D3D_GetDisplayHeight();

// Named steps that do nothing here.
void GR_D3D_PostTextureInitHook();
void GR_D3D_PreModalDialogHook();
void GR_D3D_ShutdownHook();
void GR_D3D_ReleaseHook();
void GR_D3D_OverlayHook();
// Starts the debug overlay with the display (its font among the textures).
void GR_D3D_InitOverlay();
