// The callback objects Steam calls: a CCallback stays registered for one
// callback id while it lives; a CCallResult waits for the result of one
// asynchronous call at a time.
#pragma once

#include <cstdint>

#include "runner/services/steam_backend.h"

// Size is fixed per instantiation, so GetCallbackSizeBytes needs no storage.
template <int32_t Size>
class CCallbackImpl : public CCallbackBase {
 public:
  explicit CCallbackImpl(int32_t callback_id) : CCallbackBase(callback_id) {}
  // Unregisters only when the registered flag is set.
  ~CCallbackImpl() override {
    if ((m_nCallbackFlags & kRegistered) != 0) Steam_Backend()->UnregisterCallback(this);
  }
  // A call result's arguments are reduced to a plain callback: the failure flag and the handle are
  // dropped.
  void Run(void* parameters, bool, SteamAPICall_t) override { Run(parameters); }
  void Run(void* parameters) override = 0;
  int32_t GetCallbackSizeBytes() override { return Size; }
};

template <class Handler, class Parameters>
class CCallback final : public CCallbackImpl<int32_t(sizeof(Parameters))> {
 public:
  using Function = void (Handler::*)(Parameters*);
  CCallback(Handler* handler, Function function)
      : CCallbackImpl<int32_t(sizeof(Parameters))>(Parameters::k_iCallback),
        handler_(handler),
        function_(function) {
    // Registration happens in the constructor, so the handler must be ready to be called from this
    // point on.
    this->m_nCallbackFlags |= CCallbackBase::kRegistered;
    Steam_Backend()->RegisterCallback(this, Parameters::k_iCallback);
  }
  using CCallbackImpl<int32_t(sizeof(Parameters))>::Run;
  // Casts the raw pointer to the structure and calls the member function, so the handler must
  // outlive this object.
  void Run(void* parameters) override { (handler_->*function_)(static_cast<Parameters*>(parameters)); }

 private:
  Handler* handler_;
  Function function_;
};

template <class Handler, class Parameters>
class CCallResult final : public CCallbackBase {
 public:
  using Function = void (Handler::*)(Parameters*, bool);
  CCallResult() : CCallbackBase(Parameters::k_iCallback) {}
  ~CCallResult() override { Cancel(); }

  // Replaces any call still awaited by unregistering the old handle first; a zero handle leaves
  // the object waiting for nothing.
  void Set(SteamAPICall_t call, Handler* handler, Function function) {
    if (call_ != 0) Steam_Backend()->UnregisterCallResult(this, call_);
    call_ = call;
    handler_ = handler;
    function_ = function;
    if (call != 0) Steam_Backend()->RegisterCallResult(this, call);
  }
  // Unregisters a call still awaited.
  void Cancel() {
    // Returns at once when nothing is awaited, so the destructor's call after a delivered result
    // unregisters nothing.
    if (call_ == 0) return;
    Steam_Backend()->UnregisterCallResult(this, call_);
    call_ = 0;
  }
  SteamAPICall_t Call() const { return call_; }

  void Run(void* parameters, bool io_failure, SteamAPICall_t call) override {
    // A result for any other handle is ignored.
    if (call != call_) return;
    // Cleared before the handler runs, so a handler that deletes this object leaves Cancel nothing
    // to unregister.
    call_ = 0;
    (handler_->*function_)(static_cast<Parameters*>(parameters), io_failure);
  }
  // With no handle to compare, any result counts, and the failure flag is reported as false.
  void Run(void* parameters) override {
    call_ = 0;
    (handler_->*function_)(static_cast<Parameters*>(parameters), false);
  }
  int32_t GetCallbackSizeBytes() override { return int32_t(sizeof(Parameters)); }

 private:
  SteamAPICall_t call_ = 0;
  Handler* handler_ = nullptr;
  Function function_ = nullptr;
};
