// The Steam Workshop: creating and updating items, queries, subscriptions,
// install and download state, downloads into the save area, and the
// folders of subscribed and installed items let through the file sandbox.
#pragma once

#include <cstdint>

// RValue and CInstance are only forward-declared, because the declarations below use them only
// through references and pointers. The struct keyword in the details parameter of
// Steam_UGCDetailsToMap declares SteamUGCDetails_t in the same way, so this header pulls in no
// runtime or Steam headers.
struct RValue;
class CInstance;

void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// Lets the file builtins read the item's folder when Steam reports it
// installed.
void Steam_WhitelistWorkshopItem(uint64_t published_file_id);
// Fills the map with the item keys, in their order.
void Steam_UGCDetailsToMap(int32_t map, const struct SteamUGCDetails_t& details);

// Each builtin below has the same signature: an RValue reference named result, two CInstance
// pointers, an int32_t, and an RValue pointer named args.
void F_SteamUGCCreateItem(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCStartItemUpdate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSetItemTitle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSetItemDescription(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSetItemVisibility(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSetItemTags(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSetItemContent(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSetItemPreview(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCSubmitItemUpdate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCGetItemUpdateProgress(RValue& result, CInstance*, CInstance*, int32_t,
                                     RValue* args);
void F_SteamUGCSubscribeItem(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCUnsubscribeItem(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCNumSubscribedItems(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamUGCGetSubscribedItems(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCGetItemInstallInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCGetItemUpdateInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCRequestItemDetails(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCCreateQueryUser(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCCreateQueryUserEx(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCCreateQueryAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCCreateQueryAllEx(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCQueryAddRequiredTag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCQueryAddExcludedTag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCQuerySetReturnLongDescription(RValue& result, CInstance*, CInstance*, int32_t,
                                             RValue* args);
void F_SteamUGCQuerySetReturnTotalOnly(RValue& result, CInstance*, CInstance*, int32_t,
                                       RValue* args);
void F_SteamUGCQuerySetAllowCachedResponse(RValue& result, CInstance*, CInstance*, int32_t,
                                           RValue* args);
void F_SteamUGCQuerySetCloudFilenameFilter(RValue& result, CInstance*, CInstance*, int32_t,
                                           RValue* args);
void F_SteamUGCQuerySetMatchAnyTag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCQuerySetSearchText(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCQuerySetRankedByTrendDays(RValue& result, CInstance*, CInstance*, int32_t,
                                         RValue* args);
void F_SteamUGCSendQuery(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUGCDownload(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
