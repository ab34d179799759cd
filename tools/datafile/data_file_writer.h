// Builds a game data-file image in memory, chunk by chunk, in the layout the
// runner's loader reads: a "FORM" container of tagged chunks, little-endian
// integers, every stored offset counted from the image's first byte (0 =
// none). Records, texts and code words are placed at Finish, so a chunk may
// refer to a text or a place in any other chunk before or after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datafile {

// A place inside one chunk body; resolved to an image offset at Finish.
struct Label {
  int32_t body = -1;  // -1: no place (stored as offset 0)
  uint32_t position = 0;

  Label Plus(uint32_t bytes) const { return Label{body, position + bytes}; }
};

// The bytes of one chunk body and the offsets inside it still to resolve.
class Body {
 public:
  void U8(uint8_t v);
  void U16(uint16_t v);
  void I16(int16_t v) { U16(uint16_t(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v);
  void F32(float v);
  void Bytes(const void* data, size_t size);
  void Zeros(size_t count);
  // A u32 that becomes the image offset of target (0 for no place).
  void Offset(Label target);
  // A u32 that becomes the image offset of the text (its first character,
  // in the string table); an empty text is stored as 0.
  void Text(const std::string& text);

  Label Here() const { return Label{id_, uint32_t(bytes_.size())}; }
  uint32_t Size() const { return uint32_t(bytes_.size()); }
  // Overwrites a u32 already written at position.
  void SetU32(uint32_t position, uint32_t v);
  uint32_t GetU32(uint32_t position) const;
  // A u32 placeholder; Point later makes it the offset of a place.
  uint32_t Reserve();
  void Point(uint32_t placeholder, Label target);

 private:
  friend class DataFileWriter;
  struct OffsetFixup {
    uint32_t at;
    Label target;
  };
  struct TextFixup {
    uint32_t at;
    int32_t text;
  };

  int32_t id_ = -1;
  class DataFileWriter* owner_ = nullptr;
  std::vector<uint8_t> bytes_;
  std::vector<OffsetFixup> offsets_;
  std::vector<TextFixup> texts_;
};

// The general header. Defaults are this game's choices: format 17, runtime
// generation 2 (layer mode), flag bit 15 clear.
struct Header {
  uint8_t debug_byte = 1;
  uint8_t format_version = 17;
  std::string game_name = "hexbees";
  std::string config_name = "Default";  // empty: offset 0
  int32_t last_instance_id = 100000;
  int32_t last_tile_id = 10000000;
  int32_t game_id = 0;
  uint8_t game_guid[16] = {};
  std::string project_name = "hexbees";
  int32_t runtime_generation = 2;
  int32_t window_width = 1024;
  int32_t window_height = 768;
  uint32_t flag_word = 0;
  std::string display_name = "Hex Bees";
  uint64_t feature_mask = ~uint64_t(0);
  int32_t steam_app_id = 0;
  std::vector<int32_t> room_order;
  float frames_per_second = 60.0f;
};

// Offset of the room-order count in a header of the given format version.
uint32_t Header_RoomOrderOffset(uint8_t format_version);

struct Options {
  bool old_form = false;
  int32_t form_version = 2;  // new form only
  bool audio = true;
  bool show_cursor = true;
  bool display_mode_switch = false;
  bool alt_enter = true;
  bool freeze_on_focus_loss = false;
  bool abort_on_error = false;
  bool sandbox_off = false;  // new form only
  int32_t window_colour = 0xFFFFFF;
  int32_t colour_depth = 0;
  int32_t resolution = 0;
  int32_t refresh = 0;
  std::vector<std::pair<std::string, std::string>> constants;  // name, value
};

// A variable or function name and the places of its uses in code words.
struct Variable {
  std::string name;
  int32_t kind = -1;  // newer layout only
  int32_t id = 0;     // newer layout only
  std::vector<Label> uses;
};

struct Function {
  std::string name;
  std::vector<Label> uses;
};

struct CodeLocals {
  std::string code_name;
  std::vector<std::string> names;
};

struct CodeEntry {
  std::string name;
  std::vector<uint32_t> words;
  uint16_t locals = 0;         // newer layout only
  uint16_t argument_word = 0;  // newer layout only
};

struct Script {
  std::string name;
  int32_t code_index = 0;
};

struct Texture {
  uint32_t flags = 0;
  uint32_t extra = 0;  // written in the newer-runtime layout only
  std::vector<uint8_t> data;
};

struct TexturePageEntry {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t x_offset = 0, y_offset = 0, crop_width = 0, crop_height = 0;
  int16_t original_width = 0, original_height = 0;
  int16_t texture = 0;
};

// One event handler of an object: its number within its type and the code
// entry its single action runs.
struct ObjectEventEntry {
  int32_t number = 0;
  int32_t code_index = 0;
};

// An object record. The physics fields are written from format version 6
// on, friction, awake and kinematic from version 9 on.
struct Object {
  std::string name;
  int32_t sprite = -1;
  bool visible = true;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  bool physics = false;
  bool sensor = false;
  int32_t shape = 0;
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t group = 0;
  float linear_damping = 0.1f;
  float angular_damping = 0.1f;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  std::vector<std::pair<float, float>> points;
  // By event type: 15 lists are always written, empty ones included.
  std::vector<ObjectEventEntry> events[15];
};

// The tags of one asset: its key (type << 24 | index) and tag texts.
struct AssetTags {
  int32_t key = 0;
  std::vector<std::string> tags;
};

// A path record: control points of x, y and speed factor.
struct PathPointRecord {
  float x = 0.0f;
  float y = 0.0f;
  float speed = 100.0f;
};

struct PathRecord {
  std::string name;
  int32_t kind = 0;
  bool closed = false;
  int32_t precision = 4;
  std::vector<PathPointRecord> points;
};

// A timeline moment: its step and the code entry of its single action,
// written like an object event's action list.
struct TimeLineMomentEntry {
  int32_t time = 0;
  int32_t code_index = 0;
};

struct TimeLineRecord {
  std::string name;
  std::vector<TimeLineMomentEntry> moments;
};

// Room records. Lists are written in the order given; more than 8
// background or view records make a list longer than the room's slots.
struct RoomBackgroundRecord {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  int32_t x = 0;
  int32_t y = 0;
  bool htiled = true;
  bool vtiled = true;
  int32_t hspeed = 0;
  int32_t vspeed = 0;
  bool stretch = false;
};

struct RoomViewRecord {
  bool visible = false;
  int32_t xview = 0, yview = 0, wview = 640, hview = 480;
  int32_t xport = 0, yport = 0, wport = 640, hport = 480;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t object = -1;
};

struct RoomInstanceEntry {
  int32_t x = 0;
  int32_t y = 0;
  int32_t object = 0;
  int32_t id = 0;
  int32_t creation_code = -1;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float image_speed = 1.0f;
  int32_t image_index = 0;
  uint32_t colour = 0xFFFFFFFFu;
  float angle = 0.0f;
  int32_t precreate_code = -1;
};

struct RoomTileEntry {
  int32_t x = 0, y = 0;
  int32_t background = 0;
  int32_t left = 0, top = 0, width = 16, height = 16;
  int32_t depth = 0;
  int32_t id = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

// Layer records of a room record of version 2 and up. The kind picks the
// body written: 1 a background, 2 instance ids, 3 asset lists (an empty
// list is written as offset 0), 4 a tilemap (width and height as given,
// then the cells as given); any other kind has no body.
struct RoomLayerBackground {
  bool visible = true;
  bool foreground = false;
  int32_t sprite = -1;
  bool htiled = false;
  bool vtiled = false;
  bool stretch = false;
  uint32_t colour = 0xFFFFFFFFu;  // low 24 bits the blend, top byte the alpha times 255
  float image_index = 0.0f;
  float image_speed = 1.0f;
  int32_t speed_type = 0;
};

struct RoomLayerSprite {
  std::string name;  // empty: offset 0
  int32_t sprite = -1;
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float image_speed = 1.0f;
  int32_t speed_type = 0;
  float image_index = 0.0f;
  float angle = 0.0f;
};

struct RoomLayerSequence {
  std::string name;  // empty: offset 0
  int32_t sequence = -1;
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float speed_scale = 1.0f;
  int32_t speed_type = 0;
  float head_position = 0.0f;
  float angle = 0.0f;
};

struct RoomLayerRecord {
  std::string name;  // empty: offset 0
  int32_t id = 0;
  int32_t kind = 2;
  int32_t depth = 0;
  float x_offset = 0.0f, y_offset = 0.0f;
  float hspeed = 0.0f, vspeed = 0.0f;
  bool visible = true;
  RoomLayerBackground background;
  std::vector<int32_t> instance_ids;
  std::vector<RoomTileEntry> tiles;
  std::vector<RoomLayerSprite> sprites;
  std::vector<RoomLayerSequence> sequences;
  int32_t tileset = -1;
  int32_t tilemap_width = 0, tilemap_height = 0;
  std::vector<uint32_t> cells;
};

// A room record. The physics fields are written from format version 6 on
// (a record of version 2 or more has their place zero-filled before); record
// version 2 adds the layer list and version 3 the list of sequences to
// place (offset 0 when empty).
struct RoomRecord {
  std::string name;
  std::string caption;  // empty: offset 0
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t speed = 30;
  bool persistent = false;
  uint32_t colour = 0xC0C0C0;
  bool show_colour = true;
  int32_t creation_code = -1;
  bool views_enabled = false;
  bool clear_window_before_views = false;
  bool keep_display = false;  // flag bit 2: the display is not cleared
  int16_t version = 1;
  std::vector<RoomBackgroundRecord> backgrounds;
  std::vector<RoomViewRecord> views;
  std::vector<RoomInstanceEntry> instances;
  std::vector<RoomTileEntry> tiles;
  std::vector<RoomLayerRecord> layers;  // written from record version 2 on
  std::vector<int32_t> sequences;       // written from record version 3 on
  bool physics = false;
  float gravity_x = 0.0f;
  float gravity_y = 10.0f;
  float pixels_to_metres = 0.1f;
};

// One language of "LANG": two labels and a text per key; a missing text
// is written as offset 0.
struct LanguageRecord {
  std::optional<std::string> label;
  std::optional<std::string> second_label;
  std::vector<std::optional<std::string>> texts;
};

class DataFileWriter {
 public:
  DataFileWriter();
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;

  // The chunk layouts that depend on the header follow these; Gen8 sets
  // both from its header.
  void SetFormatVersion(uint8_t version) { format_version_ = version; }
  void SetRuntimeGeneration(int32_t generation) { runtime_generation_ = generation; }
  bool NewerLayout() const { return format_version_ >= 15; }

  // A chunk with any tag and a body the caller writes.
  Body& Chunk(const char tag[4]);

  Body& Gen8(const Header& header);
  Body& Optn(const Options& options);
  // The string table, placed here: every text the chunks refer to and the
  // given ones, in the order they were first named (InternText gives the
  // index). Without it, Finish appends one when any text is named.
  Body& Strg(const std::vector<std::string>& texts = {});
  Body& Vari(int32_t globals, int32_t instances, int32_t locals,
             const std::vector<Variable>& variables);
  Body& Func(const std::vector<Function>& functions, const std::vector<CodeLocals>& locals = {});
  // Gives the place of each entry's first code word.
  std::vector<Label> Code(const std::vector<CodeEntry>& entries);
  Body& Scpt(const std::vector<Script>& scripts);
  Body& Glob(const std::vector<int32_t>& code_indices);
  Body& Txtr(const std::vector<Texture>& textures);
  // Gives the place of each entry.
  std::vector<Label> Tpag(const std::vector<TexturePageEntry>& entries);
  // Object records by index; an empty slot is written as offset 0. Every
  // other offset is non-zero.
  Body& Objt(const std::vector<std::optional<Object>>& objects);
  // Path and timeline records by index; an empty slot is written as
  // offset 0.
  Body& Path(const std::vector<std::optional<PathRecord>>& paths);
  Body& Tmln(const std::vector<std::optional<TimeLineRecord>>& timelines);
  // Room records by index; an empty slot is written as offset 0. Every list
  // is written, empty ones included.
  Body& Room(const std::vector<std::optional<RoomRecord>>& rooms);
  // The tag texts (each written once, through the string table) and the
  // tagged assets.
  Body& Tags(const std::vector<std::string>& tags, const std::vector<AssetTags>& assets,
             uint32_t version = 1);

  // The keys and the languages' records; the language count is
  // languages.size() and the key count keys.size() unless given.
  Body& Lang(const std::vector<std::optional<std::string>>& keys,
             const std::vector<LanguageRecord>& languages, int32_t language_count = -1,
             int32_t key_count = -1);

  // Debug companion file chunks: per code index an entry number into the
  // record list, records of 32-bit words; source texts; instance names.
  Body& Dbgi(const std::vector<int32_t>& entry_numbers,
             const std::vector<std::vector<uint32_t>>& records);
  Body& DebugSources(const std::vector<std::string>& texts);
  Body& Inst(const std::vector<std::string>& names);

  // The finished image.
  std::vector<uint8_t> Finish();

  // Interns a text for the string table; its index.
  int32_t InternText(const std::string& text);

 private:
  struct ChunkRecord {
    char tag[4];
    Body body;
  };
  // The uses of one name: each operand word (use + word_delta) receives the
  // distance to the next use in its bits under distance_mask.
  struct Chain {
    std::vector<Label> uses;
    uint32_t distance_mask;
    uint32_t word_delta;
  };

  void AddUseChain(Body& body, const std::vector<Label>& uses, uint32_t mask, uint32_t delta);
  // Gives the position of each text's record in the body.
  std::vector<uint32_t> BuildStringTable(Body& body);
  uint64_t Resolve(const std::vector<uint64_t>& starts, Label label) const;

  std::vector<std::unique_ptr<ChunkRecord>> chunks_;
  std::vector<std::string> texts_;
  std::vector<Chain> chains_;
  int32_t string_table_ = -1;  // body id of "STRG"
  uint8_t format_version_ = 17;
  int32_t runtime_generation_ = 2;
};

}  // namespace datafile
