// The rows of the resource group ("Resource..").
#pragma once

namespace test_support {

// Every row in order; "+" marks the rows of the newer-runtime mode, in
// which the sequence and curve rows stand between asset_get_type and the
// tags.
inline constexpr const char* kResourceRows[] = {
    "sprite_name", "sprite_exists", "sprite_get_name", "sprite_get_number", "sprite_get_width",
    "sprite_get_height", "sprite_get_xoffset", "sprite_get_yoffset", "sprite_get_bbox_mode",
    "sprite_get_bbox_left", "sprite_get_bbox_right", "sprite_get_bbox_top",
    "sprite_get_bbox_bottom", "sprite_collision_mask", "sprite_set_cache_size",
    "sprite_set_cache_size_ext", "font_set_cache_size", "sprite_get_tpe", "sprite_set_offset",
    "sprite_set_bbox_mode", "sprite_set_bbox", "sprite_set_alpha_from_sprite", "sprite_add",
    "sprite_create_from_surface", "sprite_add_from_surface", "sprite_replace",
    "sprite_save_strip", "sprite_delete", "sprite_duplicate", "sprite_assign", "sprite_merge",
    "sprite_save", "sprite_prefetch", "sprite_prefetch_multi", "sprite_flush",
    "sprite_flush_multi", "+sprite_set_speed", "+sprite_get_speed_type", "+sprite_get_speed",
    "sprite_get_nineslice", "sprite_set_nineslice", "sprite_nineslice_create",
    "+texture_is_ready", "+texture_prefetch", "+texture_flush", "+texturegroup_get_textures",
    "+texturegroup_get_sprites", "+texturegroup_get_fonts", "+texturegroup_get_tilesets",
    "+texture_debug_messages", "font_name", "font_exists",
    "font_get_name", "font_get_fontname", "font_get_size", "font_get_bold", "font_get_italic",
    "font_get_first", "font_get_last", "font_add_enable_aa", "font_add_get_enable_aa",
    "font_add", "font_add_sprite", "font_add_sprite_ext", "font_replace_sprite",
    "font_replace_sprite_ext", "font_delete", "script_exists", "script_get_name",
    "script_execute", "script_execute_ext", "path_name", "path_exists", "path_get_name",
    "path_get_length", "path_get_kind", "path_get_closed", "path_get_precision",
    "path_get_number", "path_get_point_x", "path_get_point_y", "path_get_point_speed",
    "path_get_x", "path_get_y", "path_get_speed", "path_set_kind", "path_set_closed",
    "path_set_precision", "path_add", "path_duplicate", "path_assign", "path_append",
    "path_delete", "path_add_point", "path_insert_point", "path_change_point",
    "path_delete_point", "path_clear_points", "path_reverse", "path_mirror", "path_flip",
    "path_rotate", "path_rescale", "path_shift", "timeline_name", "timeline_exists",
    "timeline_get_name", "timeline_add", "timeline_delete", "timeline_moment_clear",
    "timeline_clear", "timeline_moment_add", "timeline_moment_add_script", "timeline_size",
    "timeline_max_moment", "object_name", "object_exists", "object_get_name",
    "object_get_sprite", "object_get_solid", "object_get_visible", "object_get_persistent",
    "object_get_mask", "object_get_parent", "object_get_physics", "object_is_ancestor",
    "object_set_sprite", "object_set_solid", "object_set_visible", "object_set_persistent",
    "object_set_mask", "object_set_parent", "object_add", "object_delete",
    "object_event_clear", "object_event_add", "room_exists", "room_get_name",
    "room_set_width", "room_set_height", "room_set_caption", "room_set_persistent",
    "room_set_background_color", "room_set_background_colour", "+room_set_viewport",
    "+room_get_viewport", "room_set_view_enabled", "room_add", "room_duplicate",
    "room_assign", "room_instance_add", "room_instance_clear", "+room_get_camera",
    "+room_set_camera", "asset_get_index", "asset_get_type", "tag_get_asset_ids",
    "tag_get_assets", "asset_get_tags", "asset_add_tags", "asset_remove_tags", "asset_has_tags",
    "asset_has_any_tag", "asset_clear_tags"};

}  // namespace test_support
