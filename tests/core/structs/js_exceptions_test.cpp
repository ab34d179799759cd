/*
 * Exercises the runtime's exception paths. A value thrown three compiled frames deep reaches a C++
 * catch of KKVSLException with the caller's call trace, array owner and GC owner already restored,
 * and a destructor-based finally runs once. Other tests cover the seven error constructors and
 * prototypes that JS_InitErrorPrototypes builds, and the error toString. Further tests cover the
 * throw helpers under both object_runtime settings, VM_HandleUncaughtException with its dialog and
 * exit hooks swapped for recorders, and installing a handler through F_ExceptionUnhandledHandler.
 * File-level globals (g_innermost, g_seen, g_dialog, g_handler_call) carry state between the test
 * bodies and the recording functions they install.
 */
#include "runner/core/structs/js_exception.h"

#include <cstring>
#include <string>

#include "language_test_support.h"
#include "runner/core/foundation/compiled_call.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/script/method.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"

namespace {

using namespace language_test;

// --- Compiled functions three calls deep ------------------------------------

enum class Innermost { kReturns, kThrows, kReportsError };
// Chooses what InnerFunction does after recording its frame state; it is global, so a test must
// set it before calling OuterFunction, and the last value set stays in force for later tests.
Innermost g_innermost = Innermost::kReturns;
// Counts MiddleFunction's Finally destructor runs; reset every loop pass and expected to be
// exactly 1 whether InnerFunction returns or throws.
int g_finally_runs = 0;

// The frame state the innermost function saw.
struct Seen {
  const char* trace_head = nullptr;
  void* array_owner = nullptr;
  KKObjectBase* gc_owner = nullptr;
};
// Written by InnerFunction while it is the innermost frame, so the test can check afterwards what
// state the callee saw.
Seen g_seen;

RValue& InnerFunction(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                      RValue** args) {
  // The line argument (12 here, 7 and 3 in the callers) is what the uncaught-error dialog later
  // prints as "(line N)" for each frame.
  CompiledCallScope scope("vsl_Script_inner", self, 12);
  // Captured before any throw, so the catch block in the test can compare the callee's state with
  // the restored caller's state.
  g_seen = {g_CallTraceHead->what, CurrentArrayOwner, GCOwner_Top()};
  if (g_innermost == Innermost::kThrows) {
    int32_t row = -1;
    // Looks up the "@@throw@@" builtin's row and calls it with this function's own arguments, so
    // args[0] ("deep" in the test) becomes the thrown value.
    Code_Function_Find("@@throw@@", &row);
    VM_CallBuiltin(self, other, result, argc, row, args);
  } else if (g_innermost == Innermost::kReportsError) {
    // Formats the message as "bad thing 42", the text the runtime-error dialog test expects
    // between its hash lines.
    VM_ReportError("bad thing %d", 42);
  }
  // Reached only when nothing was raised, so a returning call leaves 1 in result.
  RValue_SetReal(&result, 1);
  return result;
}

RValue& MiddleFunction(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                       RValue** args) {
  CompiledCallScope scope("vsl_Script_middle", self, 7);
  // The script's finally block.
  struct Finally {
    // Runs both on normal return and while the C++ exception unwinds through MiddleFunction, which
    // is how the test checks the finally block runs on both paths.
    ~Finally() { ++g_finally_runs; }
  } finally;
  return InnerFunction(self, other, result, argc, args);
}

RValue& OuterFunction(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                      RValue** args) {
  CompiledCallScope scope("vsl_Script_outer", self, 3);
  return MiddleFunction(self, other, result, argc, args);
}

using CompiledThrowTest = LanguageTest;

// Runs the same checks for a returning and a throwing innermost function; in the returning pass
// the catch block is never entered and caught stays "<nothing>".
TEST_F(CompiledThrowTest, CatchSeesTheThrownValueWithTheCallersFrameStateAndFinallyRunsOnBothPaths) {
  // Registers the language builtins so InnerFunction can find "@@throw@@".
  JS_RegisterLanguageBuiltins();
  KKObjectBase* caller = NewPlain();
  KKObjectBase* callee = NewPlain();
  CallTraceScope trace("vsl_Script_catcher", 1);
  CurrentArrayOwner = caller;
  GCOwnerScope owner(caller);
  // The catcher's trace record; after the call and inside the catch the head must be this record
  // again.
  CallTraceRecord* head = g_CallTraceHead;

  for (Innermost mode : {Innermost::kReturns, Innermost::kThrows}) {
    g_innermost = mode;
    g_finally_runs = 0;
    g_seen = {};
    // The thrown value; after the catch frees its copy, the string's count is expected to be back
    // at 1, so the throw path keeps no extra reference.
    RValue thrown = String("deep");
    RValue* args[1] = {&thrown};
    RValue result = Undefined();
    std::string caught = "<nothing>";
    try {
      // The callee is passed as self and the caller as other; g_seen should show the callee as
      // both array owner and GC owner.
      OuterFunction(JS_AsSelf(callee), JS_AsSelf(caller), result, 1, args);
    } catch (KKVSLException& e) {
      caught = TextOf(e.value);
      // Checked inside the handler: by the time control reaches the catch, the compiled frames
      // have already put the caller's state back.
      EXPECT_EQ(g_CallTraceHead, head);
      EXPECT_EQ(CurrentArrayOwner, caller);
      EXPECT_EQ(GCOwner_Top(), caller);
      // The caught exception's value is freed by the catch block.
      RValue_Free(&e.value);
    }
    EXPECT_EQ(caught, mode == Innermost::kThrows ? "deep" : "<nothing>");
    EXPECT_EQ(g_finally_runs, 1);
    EXPECT_STREQ(g_seen.trace_head, "vsl_Script_inner");
    EXPECT_EQ(g_seen.array_owner, callee);
    EXPECT_EQ(g_seen.gc_owner, callee);
    EXPECT_EQ(g_CallTraceHead, head);
    EXPECT_EQ(CurrentArrayOwner, caller);
    EXPECT_EQ(GCOwner_Top(), caller);
    EXPECT_EQ(thrown.str->ref_count, 1);
    RValue_Free(&thrown);
    RValue_Free(&result);
  }
}

// --- Error objects ------------------------------------------------------------

class ErrorObjectTest : public LanguageTest {
 protected:
  // Builds a fresh object prototype whose own prototype is null before the error prototypes are
  // made, since Error's prototype is expected to link to it.
  void SetUp() override {
    LanguageTest::SetUp();
    g_JSObjectPrototype = NewPlain();
    g_JSObjectPrototype->prototype = nullptr;
    JS_InitErrorPrototypes();
  }

  KKObjectBase* Constructor(const char* name) {
    // Returns the object the global holds under name; the EXPECT names the type on failure but
    // does not stop the test.
    RValue* member = g_JSGlobalObject->FindMemberByName(name);
    EXPECT_EQ(RValue_Kind(member), KIND_OBJECT) << name;
    return member->obj;
  }

  // The text the error's toString gives, or what it threw.
  std::string ToStringOf(KKObjectBase* object) {
    // ThrownBy runs the lambda and captures a raised error's name and message; the text form is
    // "threw Name: message" so it can be compared with normal toString output.
    RValue result = Undefined();
    Thrown t = ThrownBy([&] {
      RValue_SetUndefined(&result);
      JS_Error_ToString(result, JS_AsSelf(object), nullptr, 0, nullptr);
    });
    if (t.thrown) return "threw " + t.name + ": " + t.message;
    std::string text = TextOf(result);
    RValue_Free(&result);
    return text;
  }
};

// For each of the seven types, checks the prototype, the constructor on the global object, and
// that calling and constructing both give an error object.
TEST_F(ErrorObjectTest, SevenTypesHaveLinkedPrototypesAndConstructorsOnTheGlobalObject) {
  struct Case {
    const char* name;
    KKObjectBase* prototype;
  } cases[] = {{"Error", g_JSErrorPrototype},
               {"EvalError", g_JSEvalErrorPrototype},
               {"RangeError", g_JSRangeErrorPrototype},
               {"ReferenceError", g_JSReferenceErrorPrototype},
               {"SyntaxError", g_JSSyntaxErrorPrototype},
               {"TypeError", g_JSTypeErrorPrototype},
               {"URIError", g_JSURIErrorPrototype}};
  for (const Case& c : cases) {
    ASSERT_NE(c.prototype, nullptr) << c.name;
    KKObjectBase* constructor = Constructor(c.name);
    // A flags value of 0 means the constructor is stored as a plain member, not a hidden one.
    EXPECT_EQ(g_JSGlobalObject->FindMemberByName(c.name)->flags, 0u);
    EXPECT_STREQ(c.prototype->class_name, "[[Error]]");
    EXPECT_EQ(c.prototype->prototype,
              c.prototype == g_JSErrorPrototype ? g_JSObjectPrototype : g_JSErrorPrototype);
    EXPECT_EQ(MemberText(c.prototype, "name"), c.name);
    EXPECT_EQ(MemberText(c.prototype, "message"), "");
    EXPECT_EQ(Own(c.prototype, "constructor").obj, constructor);
    // The constructor keeps its prototype in internal slot 0.
    EXPECT_EQ(JS_GetInternalSlot(constructor, JS_INTERNAL_SLOT_0)->obj, c.prototype);
    auto* f = static_cast<CScriptRef*>(constructor);
    // Construct and call share one builtin, which is why the called and constructed errors below
    // are checked alike.
    EXPECT_EQ(ScriptRef_GetConstruct(f), ScriptRef_GetBuiltin(f));

    // Called and constructed give the same kind of object.
    RValue message = String("went wrong");
    RValue called = Undefined();
    RValue constructed = Undefined();
    JS_CallFunction(nullptr, nullptr, &called, constructor, 1, &message);
    // F_JS_New takes the constructor first, followed by the arguments to pass to it.
    RValue new_args[2] = {ObjectValue(constructor), message};
    F_JS_New(constructed, nullptr, nullptr, 2, new_args);
    for (RValue* made : {&called, &constructed}) {
      ASSERT_EQ(RValue_Kind(made), KIND_OBJECT) << c.name;
      KKObjectBase* error = made->obj;
      EXPECT_STREQ(error->class_name, "Error");
      EXPECT_EQ(error->prototype, c.prototype);
      EXPECT_EQ(MemberText(error, "message"), "went wrong");
      EXPECT_EQ(MemberText(error, "name"), c.name);
      EXPECT_EQ(MemberText(error, "callstack"), "");
      EXPECT_EQ(error->FindMemberByName("message")->flags, 0u);
      // The test expects internal slot 0 of each error to hold an object whose own "constructor"
      // refers back to the error.
      const RValue* holder = JS_GetInternalSlot(error, JS_INTERNAL_SLOT_0);
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(Own(holder->obj, "constructor").obj, error);
    }
    RValue_Free(&message);
  }
}

// Turns the object runtime on, so the TypeError raised for a non-error receiver is checked with
// its name and message.
TEST_F(ErrorObjectTest, ToStringJoinsNameAndMessageAndRefusesWhatIsNotAnError) {
  g_GameHeaderFlags.object_runtime = true;
  auto make = [&](const char* type, const char* message) {
    RValue result = Undefined();
    RValue text = String(message);
    JS_CallFunction(nullptr, nullptr, &result, Constructor(type), 1, &text);
    RValue_Free(&text);
    return result.obj;
  };
  KKObjectBase* nameless = make("Error", "only the message");
  // Overriding the name with an empty string makes toString give the message alone.
  nameless->AddStringMember("name", "", 0);

  EXPECT_EQ(ToStringOf(make("TypeError", "bad")), "TypeError: bad");
  // An empty message gives the name with no ": " separator.
  EXPECT_EQ(ToStringOf(make("RangeError", "")), "RangeError");
  EXPECT_EQ(ToStringOf(nameless), "only the message");
  // Error prototypes carry class "[[Error]]" rather than "Error", and toString refuses them just
  // like the plain object below.
  EXPECT_EQ(ToStringOf(g_JSTypeErrorPrototype), "threw TypeError: NoMessage");
  EXPECT_EQ(ToStringOf(NewPlain()), "threw TypeError: NoMessage");

  // Through the prototype's own "toString" member.
  RValue to_string = Own(g_JSErrorPrototype, "toString");
  RValue result = Undefined();
  JS_CallMethodValue(JS_AsSelf(make("SyntaxError", "x")), &result, &to_string, 0, nullptr);
  EXPECT_EQ(TextOf(result), "SyntaxError: x");
  RValue_Free(&result);
}

// A native toString that raises, used to make converting the message fail.
void ToStringThrows(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  VM_ReportError("%s", "toString failed");
}

// The error text's conversions run one after the other: a message whose
// conversion raises leaves the name's text with the count it had.
TEST_F(ErrorObjectTest, ErrorTextReleasesTheNameWhenTheMessageThrows) {
  // Builds an error, saves the name string's reference count, then swaps the message for an object
  // whose hidden toString raises.
  RValue error = Undefined();
  JS_NewError("Error", nullptr, &error, nullptr, 0, nullptr);
  RValue* name = error.obj->FindMemberByName("name");
  ASSERT_EQ(RValue_Kind(name), KIND_STRING);
  RefCountedString* name_text = name->str;
  const int32_t count = name_text->ref_count;
  RValue* message = error.obj->FindMemberByName("message");
  // The old message is freed in place before the slot is overwritten with the throwing object.
  RValue_Free(message);
  KKObjectBase* throwing = NewPlain();
  throwing->AddObjectMember("toString", JS_NewNativeFunction(ToStringThrows, 0, false),
                            JS_PROPERTY_HIDDEN);
  *message = ObjectValue(throwing);

  RValue text = Undefined();
  EXPECT_EQ(RaisedMessage([&] {
              JS_Error_ToString(text, JS_AsSelf(error.obj), nullptr, 0, nullptr);
            }),
            "toString failed");
  // The name's count is unchanged after the message conversion raised, so any reference taken on
  // the name was released.
  EXPECT_EQ(name_text->ref_count, count);
  RValue_Free(&text);
}

// --- Throw helpers under both settings of the object-runtime flag --------------

using ThrowHelperTest = ErrorObjectTest;

// Checks the type, message and prototype each helper's error carries, then checks TypeError with
// the object runtime off.
TEST_F(ThrowHelperTest, ErrorObjectsCarryTheTypeAndMessageAndTypeErrorIsAPlainErrorWithoutTheFlag) {
  using Helper = void (*)(const char*);
  struct Case {
    bool object_runtime;
    Helper helper;
    const char* type;
    KKObjectBase* prototype;
  } cases[] = {
      {true, JS_ThrowTypeError, "TypeError", g_JSTypeErrorPrototype},
      {true, JS_ThrowRangeError, "RangeError", g_JSRangeErrorPrototype},
      {true, JS_ThrowReferenceError, "ReferenceError", g_JSReferenceErrorPrototype},
      {true, JS_ThrowSyntaxError, "SyntaxError", g_JSSyntaxErrorPrototype},
      {false, JS_ThrowRangeError, "RangeError", g_JSRangeErrorPrototype},
      {false, JS_ThrowReferenceError, "ReferenceError", g_JSReferenceErrorPrototype},
      {false, JS_ThrowSyntaxError, "SyntaxError", g_JSSyntaxErrorPrototype},
  };
  for (const Case& c : cases) {
    // The flag is global and stays set between cases; the first four cases turn it on and the last
    // three turn it off.
    g_GameHeaderFlags.object_runtime = c.object_runtime;
    // Script text is never a format.
    Thrown t = ThrownBy([&] { c.helper("100% %s%d"); });
    EXPECT_EQ(t.class_name, "Error") << c.type;
    EXPECT_EQ(t.name, c.type);
    EXPECT_EQ(t.message, "100% %s%d");
    EXPECT_EQ(t.prototype, c.prototype);
  }

  // With the flag off, JS_ThrowTypeError raises a plain KKVSLException rather than an Error
  // object, unlike the other three helpers.
  g_GameHeaderFlags.object_runtime = false;
  Thrown plain = ThrownBy([] { JS_ThrowTypeError("100% %s%d"); });
  EXPECT_EQ(plain.class_name, "KKVSLException");
  EXPECT_EQ(plain.message, "100% %s%d");
  // The same call is also expected to register with ReportsError.
  EXPECT_TRUE(ReportsError([] { JS_ThrowTypeError("suppressed"); }));
}

// --- Uncaught exceptions --------------------------------------------------------

struct ExitCalled {
  int32_t code;
};
// Replaces process exit; throwing ExitCalled unwinds back to Uncaught with the exit code.
void ThrowingExit(int32_t code) { throw ExitCalled{code}; }

std::string g_dialog;
bool g_dialog_can_continue = true;
// Records the dialog text and whether it offered to continue; returning true is the dialog's
// result.
bool RecordDialog(const char* text, bool can_continue) {
  g_dialog = text;
  g_dialog_can_continue = can_continue;
  return true;
}

// What the handler was called with.
struct HandlerCall {
  int count = 0;
  KKObjectBase* self = nullptr;
  KKObjectBase* other = nullptr;
  std::string argument;
};
HandlerCall g_handler_call;

// Records its self, other and single argument; the 7 it returns is what the uncaught handler test
// expects as the exit code.
RValue& Handler(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  ++g_handler_call.count;
  g_handler_call.self = JS_SelfObject(self);
  g_handler_call.other = JS_SelfObject(other);
  g_handler_call.argument = argc == 1 ? TextOf(*args[0]) : "<argc>";
  RValue_SetReal(&result, 7);
  return result;
}

class UncaughtTest : public LanguageTest {
 protected:
  // Saves the error services, then redirects the dialog and exit hooks to the recorders; TearDown
  // restores the services and clears the return code.
  void SetUp() override {
    LanguageTest::SetUp();
    saved_services_ = g_ErrorServices;
    g_ErrorServices.show_dialog = RecordDialog;
    g_VMExitProcess = ThrowingExit;
    g_dialog.clear();
    g_handler_call = {};
  }
  void TearDown() override {
    g_ErrorServices = saved_services_;
    g_GameReturnCode = 0;
    LanguageTest::TearDown();
  }
  // The exit code; the value stays the caller's.
  static int32_t Uncaught(RValue* value) {
    try {
      VM_HandleUncaughtException(value);
    } catch (const ExitCalled& exit) {
      return exit.code;
    }
    return -1;
  }

 private:
  ErrorServices saved_services_ = {};
};

// The dialog text of a report: the form's separator first, every line
// break as CR LF.
std::string DialogOf(const std::string& report) {
  // For example, the report "a\n" becomes CR LF, 43 underscores, CR LF, then "a" and CR LF.
  std::string text = "\r\n" + std::string(43, '_') + "\r\n";
  for (char c : report) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

// A reported error inside the three compiled frames reaches the catcher and is handed to the
// uncaught handler.
TEST_F(UncaughtTest, RuntimeErrorShowsItsFramedLongMessageAndCallStackAndExitsWith1) {
  g_innermost = Innermost::kReportsError;
  // Starts from a default event context, so the dialog holds no event text before the message.
  g_CurrentEventContext = CurrentEventContext{};
  CallTraceScope trace("vsl_Script_catcher", 1);
  RValue result = Undefined();
  int32_t code = 0;
  try {
    OuterFunction(nullptr, nullptr, result, 0, nullptr);
  } catch (KKVSLException& e) {
    code = Uncaught(&e.value);
    RValue_Free(&e.value);
  }
  // The expected dialog frames the message in 92-character hash lines, then lists the call stack
  // innermost first with each frame's line.
  std::string hashes(92, '#');
  EXPECT_EQ(g_dialog, DialogOf(hashes + "\nbad thing 42\n" + hashes +
                               "\nvsl_Script_inner (line 12)\nvsl_Script_middle (line 7)\n"
                               "vsl_Script_outer (line 3)\nvsl_Script_catcher (line 1)\n"));
  // A runtime error dialog does not offer to continue; the exit code 1 is also kept in
  // g_GameReturnCode.
  EXPECT_FALSE(g_dialog_can_continue);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(g_GameReturnCode, 1);
}

TEST_F(UncaughtTest, OtherValuesShowTheirText) {
  // The object runtime is on, so the error values are shown through their name and message.
  g_GameHeaderFlags.object_runtime = true;
  g_JSObjectPrototype = NewPlain();
  g_JSObjectPrototype->prototype = nullptr;
  RValue bare_error = Undefined();  // made before the standard prototypes exist
  RValue message = String("bad");
  JS_NewError("TypeError", nullptr, &bare_error, nullptr, 1, &message);
  JS_InitErrorPrototypes();
  RValue error = Undefined();
  // The second error is built through the TypeError constructor after the prototypes exist; both
  // errors must show the same text.
  JS_TypeError_Construct(error, nullptr, nullptr, 1, &message);

  struct Case {
    RValue value;
    const char* shown;
  } cases[] = {
      {String("boom"), "boom\n"},
      {Real(2.5), "2.5\n"},
      {error, "TypeError: bad\n"},
      {bare_error, "TypeError: bad\n"},
  };
  // Each value is shown as its text and a newline, and every case exits with 1.
  for (Case& c : cases) {
    g_dialog.clear();
    EXPECT_EQ(Uncaught(&c.value), 1);
    EXPECT_EQ(g_dialog, DialogOf(c.shown));
  }
  RValue_Free(&cases[0].value);
  RValue_Free(&message);
}

TEST_F(UncaughtTest, InstalledHandlerIsCalledWithTheValueAndGivesTheExitCode) {
  RValue method = Undefined();
  // Wraps Handler in a method value and installs it; the previous handler comes back as undefined
  // since none was installed.
  RValue_SetMethod(&method, Handler, nullptr);
  RValue previous = Undefined();
  F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, &method);
  EXPECT_EQ(RValue_Kind(&previous), KIND_UNDEFINED);

  RValue thrown = String("boom");
  // The handler's return value becomes both the exit code and g_GameReturnCode.
  EXPECT_EQ(Uncaught(&thrown), 7);
  EXPECT_EQ(g_GameReturnCode, 7);
  EXPECT_EQ(g_handler_call.count, 1);
  // The handler is called with the global object as both self and other.
  EXPECT_EQ(g_handler_call.self, g_JSGlobalObject);
  EXPECT_EQ(g_handler_call.other, g_JSGlobalObject);
  EXPECT_EQ(g_handler_call.argument, "boom");
  // After the handler runs, g_ErrorSuppressed is set and no dialog is shown.
  EXPECT_TRUE(g_ErrorSuppressed);
  EXPECT_EQ(g_dialog, "");
  RValue_Free(&thrown);
}

// --- exception_unhandled_handler ------------------------------------------------

using UnhandledHandlerTest = LanguageTest;

TEST_F(UnhandledHandlerTest, ReturnsThePreviousHandlerAndTurnsFunctionNumbersIntoMethods) {
  JS_RegisterLanguageBuiltins();
  // A fresh object container lets the test see which handler objects it holds.
  g_pObjectContainer = new GCObjectContainer();
  RValue first = Undefined();
  RValue_SetMethod(&first, Handler, nullptr);
  RValue result = Undefined();
  F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &first);
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  // The handler lives as long as it is the handler.
  EXPECT_GE(g_pObjectContainer->objects.Find(first.obj), 0);

  int32_t row = -1;
  // A number naming a builtin's row is accepted and turned into a method object that calls that
  // builtin.
  ASSERT_TRUE(Code_Function_Find("$PRINT", &row));
  RValue number = Real(row);
  F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &number);
  EXPECT_EQ(result.obj, first.obj);
  RValue installed = *VM_GetUnhandledExceptionHandler();
  ASSERT_EQ(RValue_Kind(&installed), KIND_OBJECT);
  EXPECT_EQ(ScriptRef_GetBuiltin(static_cast<CScriptRef*>(installed.obj)), F_TestHarnessPrint);
  // Replacing the handler removes the old one from the container and adds the new one.
  EXPECT_LT(g_pObjectContainer->objects.Find(first.obj), 0);
  EXPECT_GE(g_pObjectContainer->objects.Find(installed.obj), 0);

  RValue none = Undefined();
  // Undefined clears the handler; the result still returns the handler it replaced.
  F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &none);
  EXPECT_EQ(result.obj, installed.obj);
  EXPECT_EQ(RValue_Kind(VM_GetUnhandledExceptionHandler()), KIND_UNDEFINED);
  RValue_Free(&result);
}

// Each case must raise its message normally, and must still be installed as the handler when
// ReportsError runs the same call.
TEST_F(UnhandledHandlerTest, RefusesBadArgumentsAndStillInstallsThemWhenErrorsAreSuppressed) {
  KKObjectBase* plain = NewPlain();
  struct Case {
    RValue argument;
    const char* message;
  } cases[] = {
      {Real(-1), "attempting to call invalid function with script index -1"},
      {Int32(99999), "attempting to call invalid function with script index 99999"},
      {Real(100003), "attempting to call invalid function with script index 100003"},
      {ObjectValue(plain), "argument needs to be callable"},
      {String("text"), "argument needs to be callable"},
  };
  // Index cases (-1, 99999, 100003) name the bad index in the message; the object and string cases
  // say the argument must be callable.
  for (Case& c : cases) {
    RValue result = Undefined();
    EXPECT_EQ(RaisedMessage([&] {
                F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &c.argument);
              }),
              c.message);
    EXPECT_TRUE(ReportsError([&] {
      F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &c.argument);
    }));
    EXPECT_TRUE(JS_ValuesIdentical(VM_GetUnhandledExceptionHandler(), &c.argument));
    RValue_Free(&result);
  }
  // Only the string case holds a reference that needs freeing.
  RValue_Free(&cases[4].argument);
}

}  // namespace
