// The ds_list builtins. They take no lock of their own: lists are made and
// filled on the main thread only, and the storage locks where a list may
// own maps.
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"

namespace {

// The handle lookup is left to DsList_Get. Every builtin here treats a null result as a signal to
// do nothing.
CDS_List* ListArg(RValue* args) { return DsList_Get(Arg_GetInt32(args, 0)); }

void F_DsListCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The new list's handle is returned as a real.
  RValue_SetReal(&result, double(DsList_Create()));
}

void F_DsListDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Checking the handle is left to DsList_DestroyIndex.
  DsList_DestroyIndex(Arg_GetInt32(args, 0));
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CDS_List* list = ListArg(args)) list->Clear();
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* destination = ListArg(args);
  if (destination == nullptr) return;
  // The source goes through the same lookup. When either handle is bad, the destination is left as
  // it was.
  if (const CDS_List* source = DsList_Get(Arg_GetInt32(args, 1))) destination->Assign(source);
}

void F_DsListSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Size answers 0 when the handle is bad.
  RValue_SetReal(&result, 0.0);
  if (const CDS_List* list = ListArg(args)) RValue_SetReal(&result, double(list->Size()));
}

void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The result is set only when the list is found: 1 when it is empty, 0 otherwise.
  if (const CDS_List* list = ListArg(args)) RValue_SetReal(&result, list->Empty() ? 1.0 : 0.0);
}

void F_DsListAdd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // With fewer than two arguments there is no value to add. The handle error is then reported
  // without the list being looked up.
  if (argc < 2) {
    DsTable_ReportMissing();
    return;
  }
  CDS_List* list = ListArg(args);
  if (list == nullptr) return;
  // Every argument after the handle is appended in call order. For example, ds_list_add(l, a, b,
  // c) appends a, then b, then c.
  for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* list = ListArg(args);
  if (list != nullptr) list->Insert(Arg_GetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* list = ListArg(args);
  if (list != nullptr) list->Replace(Arg_GetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* list = ListArg(args);
  if (list != nullptr) list->Delete(Arg_GetInt32(args, 1));
}

void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CDS_List* list = ListArg(args)) {
    RValue_SetReal(&result, double(list->FindIndex(&args[1])));
  }
}

void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_List* list = ListArg(args);
  if (list == nullptr) return;
  // At returns null for a position with no item, and the result is then left as given. Otherwise
  // the item is copied out with DsValue_CopyOut.
  if (const RValue* item = list->At(Arg_GetInt32(args, 1))) DsValue_CopyOut(&result, item);
}

void IsMarked(RValue& result, RValue* args, uint32_t mark) {
  const CDS_List* list = ListArg(args);
  if (list == nullptr) return;
  // The answer comes from the mark bits in the item's kind word. A position with no item leaves
  // the result unset.
  if (const RValue* item = list->At(Arg_GetInt32(args, 1))) {
    RValue_SetBool(&result, (item->kind & mark) != 0);
  }
}
void F_DsListIsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IsMarked(result, args, DS_MARK_MAP);
}
void F_DsListIsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IsMarked(result, args, DS_MARK_LIST);
}

// Only the kind word changes: a mark can go on any item, a handle or not.
void Mark(RValue& result, RValue* args, uint32_t mark) {
  const int32_t handle = Arg_GetInt32(args, 0);
  // The result is -1 whenever the list or the position is missing.
  RValue_SetReal(&result, -1.0);
  CDS_List* list = DsList_Get(handle);
  if (list == nullptr) return;
  if (RValue* item = list->At(Arg_GetInt32(args, 1))) {
    // The mark is ORed in, so marking twice, or with both marks, keeps any bits already set. The
    // item's value itself is untouched.
    item->kind |= mark;
    // The newly marked item is copied back as the result.
    DsValue_CopyOut(&result, item);
  }
}
void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Mark(result, args, DS_MARK_LIST);
}
void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Mark(result, args, DS_MARK_MAP);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* list = ListArg(args);
  if (list != nullptr) list->Sort(Arg_GetBool(args, 1));
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CDS_List* list = ListArg(args)) list->Shuffle();
}

void F_DsListWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_List* list = ListArg(args);
  if (list == nullptr) return;
  char* text = nullptr;
  list->WriteToString(&text);
  RValue_SetString(&result, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

void F_DsListRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* text = Arg_GetString(args, 1);
  const bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
  if (CDS_List* list = ListArg(args)) list->ReadFromString(text, legacy);
}

// A negative position only warns here; the _pre and _post forms leave it
// to the storage, which raises the error.
void F_DsListSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t handle = Arg_GetInt32(args, 0);
  CDS_List* list = DsList_Get(handle);
  if (list == nullptr) return;
  const int32_t position = Arg_GetInt32(args, 1);
  // For example, ds_list_set(l, -2, v) prints "LIST <l> index is negative (-2)" and stores
  // nothing.
  if (position < 0) {
    OutputConsole->Output("LIST %d index is negative (%d)\n", handle, position);
    return;
  }
  list->Set(position, &args[2]);
}

void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* list = ListArg(args);
  if (list == nullptr) return;
  ValueGuard before;
  // Set fills before.value with the item it replaces. The old item is copied into the result only
  // when Set returns non-null.
  if (list->Set(Arg_GetInt32(args, 1), &args[2], &before.value) != nullptr) {
    DsValue_CopyOut(&result, &before.value);
  }
}

void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_List* list = ListArg(args);
  if (list == nullptr) return;
  list->Set(Arg_GetInt32(args, 1), &args[2]);
  // Once the list is found, the argument is returned whether or not Set stored it.
  RValue_Copy(&result, &args[2]);
}

// DsList_RegisterBuiltins registers these rows in this order. ds_list_add is the only row here
// with -1, and it checks argc in its own code.
constexpr BuiltinRow kRows[] = {
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMap, 2},
    {"ds_list_is_list", F_DsListIsList, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
};

}  // namespace

void DsList_RegisterBuiltins() {
  // The row count comes from the array's size, so adding a row needs no other edit.
  BuiltinRows_Register(kRows, int32_t(sizeof(kRows) / sizeof(kRows[0])));
}
