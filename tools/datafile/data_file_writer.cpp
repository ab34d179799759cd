// The data-file writer: chunk bodies, the typed chunks, and the final layout
// that turns places and texts into image offsets.
#include "tools/datafile/data_file_writer.h"

#include <cstring>
#include <stdexcept>

namespace datafile {

namespace {

// Builds a little-endian chunked data file in memory. Each typed method opens a chunk with Chunk,
// appends fields to that chunk's Body, and leaves zero placeholders wherever an absolute file
// offset or text offset belongs, recording each as a fixup against a Label or an interned text
// index. Gen8 stores the format version and runtime generation that later chunks consult, so it
// has to come before them. Finish fills the string table, lays the chunks out after an eight-byte
// FORM head, patches use chains, then fills every placeholder, and returns the whole image.
constexpr uint32_t kWholeWord = 0xFFFFFFFFu;

// Writes v least significant byte first into four bytes that already exist at at. The caller must
// size the vector beforehand, as Finish does for the image.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

// --- Body --------------------------------------------------------------------

void Body::U8(uint8_t v) { bytes_.push_back(v); }

void Body::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
}

// Every multi-byte value in a body is little-endian: 0x11223344 is stored as 44 33 22 11.
void Body::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

// Writing the low word first keeps the 64-bit value little-endian as a whole.
void Body::U64(uint64_t v) {
  U32(uint32_t(v));
  U32(uint32_t(v >> 32));
}

// Stores the float's raw bit pattern; memcpy copies the bits without reinterpreting pointers.
void Body::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void Body::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void Body::Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

// Records where the placeholder sits and which label it must hold. Finish later overwrites the
// zero with the label's absolute file offset.
void Body::Offset(Label target) {
  offsets_.push_back({Size(), target});
  U32(0);
}

// An empty text records no fixup, so its field stays 0 in the file. Any other text is interned,
// and Finish writes the offset of its first character.
void Body::Text(const std::string& text) {
  if (!text.empty()) texts_.push_back({Size(), owner_->InternText(text)});
  U32(0);
}

// Only patches bytes already written; a position whose four bytes would pass the end throws
// instead of growing the body.
void Body::SetU32(uint32_t position, uint32_t v) {
  if (position + 4 > bytes_.size()) throw std::out_of_range("Body::SetU32 outside the body");
  PutU32(bytes_, position, v);
}

uint32_t Body::GetU32(uint32_t position) const {
  if (position + 4 > bytes_.size()) throw std::out_of_range("Body::GetU32 outside the body");
  return uint32_t(bytes_[position]) | uint32_t(bytes_[position + 1]) << 8 |
         uint32_t(bytes_[position + 2]) << 16 | uint32_t(bytes_[position + 3]) << 24;
}

// Writes a zero word and returns its position, to be aimed later with Point. A slot that is never
// pointed stays 0, which is how empty optional records are written.
uint32_t Body::Reserve() {
  uint32_t at = Size();
  U32(0);
  return at;
}

// Works like Offset, but for a placeholder reserved earlier, so records can be written after the
// table that points at them.
void Body::Point(uint32_t placeholder, Label target) { offsets_.push_back({placeholder, target}); }

// --- Writer --------------------------------------------------------------------

DataFileWriter::DataFileWriter() = default;

// The linear search keeps one entry per distinct text and returns the index it got first. That
// index is the text's slot in the string table that Finish builds.
int32_t DataFileWriter::InternText(const std::string& text) {
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i] == text) return int32_t(i);
  }
  texts_.push_back(text);
  return int32_t(texts_.size() - 1);
}

// Bodies live behind unique_ptr, so references returned here stay valid when chunks_ grows. A
// body's id is its chunk index, which Labels and Resolve use to find where it starts.
Body& DataFileWriter::Chunk(const char tag[4]) {
  auto record = std::make_unique<ChunkRecord>();
  std::memcpy(record->tag, tag, 4);
  record->body.id_ = int32_t(chunks_.size());
  record->body.owner_ = this;
  chunks_.push_back(std::move(record));
  return chunks_.back()->body;
}

// Gives the offset of the room-order count inside GEN8 for format version v, matching what Gen8
// writes. The first 44 bytes are common fields; from version 8 a block runs to offset 100, and
// versions 10 to 14 add 4, 8, 8, 4 and 4 more bytes.
uint32_t Header_RoomOrderOffset(uint8_t v) {
  if (v <= 7) return 44;
  if (v <= 9) return 100;
  if (v == 10) return 104;
  if (v == 11) return 112;
  if (v == 12) return 120;
  if (v == 13) return 124;
  return 128;
}

// Stores the format version and runtime generation that Objt, Room and Txtr read, so Gen8 must be
// written before them.
Body& DataFileWriter::Gen8(const Header& h) {
  format_version_ = h.format_version;
  runtime_generation_ = h.runtime_generation;
  const uint8_t v = h.format_version;
  Body& b = Chunk("GEN8");
  b.U8(h.debug_byte);
  b.U8(v);
  b.U16(0);
  b.Text(h.game_name);
  b.Text(h.config_name);
  b.I32(h.last_instance_id);
  b.I32(h.last_tile_id);
  b.I32(h.game_id);
  b.Bytes(h.game_guid, 16);
  b.Text(h.project_name);
  const uint32_t room_order = Header_RoomOrderOffset(v);
  // Versions up to 7 have no extended block, so their room order follows the project name at
  // offset 44.
  if (room_order > 44) {
    b.I32(h.runtime_generation);
    b.Zeros(12);
    b.I32(h.window_width);
    b.I32(h.window_height);
    b.U32(h.flag_word);
    // Window height ends at 68 and the flag word fills 68 to 72, so these 28 zero bytes bring the
    // body to offset 100.
    b.Zeros(4 + 16 + 8);  // up to offset 100
    if (v >= 10) b.Text(h.display_name);
    if (v >= 11) b.U64(0);
    if (v >= 12) b.U64(h.feature_mask);
    if (v >= 13) b.I32(h.steam_app_id);
    if (v >= 14) b.I32(0);
  }
  b.U32(uint32_t(h.room_order.size()));
  for (int32_t room : h.room_order) b.I32(room);
  if (v >= 14 && h.runtime_generation >= 2) {
    b.Zeros(40);
    b.F32(h.frames_per_second);
  }
  // Every version's reader looks at the flag word at offset 68.
  if (b.Size() < 72) b.Zeros(72 - b.Size());
  return b;
}

Body& DataFileWriter::Optn(const Options& o) {
  Body& b = Chunk("OPTN");
  // The old form is 35 words with each option at a fixed index; every index not set here stays 0.
  if (o.old_form) {
    int32_t fields[35] = {};
    fields[2] = o.audio;
    fields[4] = o.show_cursor;
    fields[8] = o.window_colour;
    fields[9] = o.display_mode_switch;
    fields[10] = o.colour_depth;
    fields[11] = o.resolution;
    fields[12] = o.refresh;
    fields[15] = o.alt_enter;
    fields[22] = o.freeze_on_focus_loss;
    fields[32] = o.abort_on_error;
    for (int32_t field : fields) b.I32(field);
  } else {
    // The newer form packs the booleans into one 64-bit word. For example, audio plus
    // abort_on_error gives 0x4 | 0x200000 = 0x200004.
    uint64_t flags = 0;
    if (o.audio) flags |= 1u << 2;
    if (o.show_cursor) flags |= 1u << 4;
    if (o.display_mode_switch) flags |= 1u << 7;
    if (o.alt_enter) flags |= 1u << 9;
    if (o.freeze_on_focus_loss) flags |= 1u << 15;
    if (o.abort_on_error) flags |= 1u << 21;
    if (o.sandbox_off) flags |= 1u << 28;
    // The old form's first word is always 0, so this leading -1 makes the two forms differ from
    // their first word on.
    b.I32(-1);
    b.I32(o.form_version);
    b.U64(flags);
    b.U32(0);
    b.I32(o.window_colour);
    b.I32(o.colour_depth);
    b.I32(o.resolution);
    b.I32(o.refresh);
    b.Zeros(4 + 4 + 8 + 4 + 4);  // up to offset 60
  }
  // Both forms end with the constant count and then name/value text pairs, where an empty text is
  // written as 0.
  b.U32(uint32_t(o.constants.size()));
  for (const auto& [name, value] : o.constants) {
    b.Text(name);
    b.Text(value);
  }
  return b;
}

Body& DataFileWriter::Strg(const std::vector<std::string>& texts) {
  // Only one STRG chunk may exist. Finish creates one itself if none was requested and any text
  // was interned.
  if (string_table_ >= 0) throw std::logic_error("one string table per file");
  // Interning first gives these texts the lowest string-table indices in the given order, unless a
  // text repeats or was interned earlier.
  for (const std::string& text : texts) InternText(text);
  // The chunk stays empty until Finish fills it from texts_.
  Body& b = Chunk("STRG");
  string_table_ = b.id_;
  return b;
}

// Writes an offset to the first use; a label with a negative body resolves to 0. With two or more
// uses, Finish links each use's word at +delta to the next use, replacing only the masked bits
// with the distance.
void DataFileWriter::AddUseChain(Body& body, const std::vector<Label>& uses, uint32_t mask,
                                 uint32_t delta) {
  body.Offset(uses.empty() ? Label{} : uses.front());
  if (uses.size() > 1) chains_.push_back(Chain{uses, mask, delta});
}

Body& DataFileWriter::Vari(int32_t globals, int32_t instances, int32_t locals,
                           const std::vector<Variable>& variables) {
  Body& b = Chunk("VARI");
  if (NewerLayout()) {
    b.I32(globals);
    b.I32(instances);
    b.I32(locals);
  }
  for (const Variable& var : variables) {
    b.Text(var.name);
    if (NewerLayout()) {
      b.I32(var.kind);
      b.I32(var.id);
    }
    b.U32(uint32_t(var.uses.size()));
    // Newer layouts keep the top four bits of each linked word and older layouts the top three.
    AddUseChain(b, var.uses, NewerLayout() ? 0x0FFFFFFFu : 0x1FFFFFFFu, 4);
  }
  return b;
}

Body& DataFileWriter::Func(const std::vector<Function>& functions,
                           const std::vector<CodeLocals>& locals) {
  Body& b = Chunk("FUNC");
  if (NewerLayout()) b.U32(uint32_t(functions.size()));
  for (const Function& fn : functions) {
    b.Text(fn.name);
    b.U32(uint32_t(fn.uses.size()));
    // Function chains overwrite whole words. The word patched is the use itself in the newer
    // layout and the word after it in the older one.
    AddUseChain(b, fn.uses, kWholeWord, NewerLayout() ? 0 : 4);
  }
  // Only the newer layout carries the per-code local name lists, each name paired with its index.
  if (NewerLayout()) {
    b.U32(uint32_t(locals.size()));
    for (const CodeLocals& record : locals) {
      b.U32(uint32_t(record.names.size()));
      b.Text(record.code_name);
      for (size_t i = 0; i < record.names.size(); ++i) {
        b.U32(uint32_t(i));
        b.Text(record.names[i]);
      }
    }
  }
  return b;
}

std::vector<Label> DataFileWriter::Code(const std::vector<CodeEntry>& entries) {
  Body& b = Chunk("CODE");
  b.U32(uint32_t(entries.size()));
  std::vector<uint32_t> slots;
  // All entry offsets come before any entry, so the slots are reserved first and aimed as each
  // entry is written.
  for (size_t i = 0; i < entries.size(); ++i) slots.push_back(b.Reserve());
  std::vector<Label> first_words;
  // In the older layout, each entry's head is followed directly by its words, and the returned
  // labels mark each entry's first word.
  if (!NewerLayout()) {
    for (size_t i = 0; i < entries.size(); ++i) {
      b.Point(slots[i], b.Here());
      b.Text(entries[i].name);
      b.U32(uint32_t(entries[i].words.size() * 4));
      first_words.push_back(b.Here());
      for (uint32_t word : entries[i].words) b.U32(word);
    }
    return first_words;
  }
  // Newer layout: the entry heads, then one shared block of code words; each
  // head points at its own words from its offset field.
  std::vector<uint32_t> offset_fields;
  for (size_t i = 0; i < entries.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.Text(entries[i].name);
    b.U32(uint32_t(entries[i].words.size() * 4));
    b.U16(entries[i].locals);
    b.U16(entries[i].argument_word);
    // This field holds a distance measured from itself, filled in once the position of the words
    // is known. The zero word after it is written as is.
    offset_fields.push_back(b.Reserve());
    b.U32(0);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    // For example, an offset field at 100 with words starting at 164 stores 64.
    b.SetU32(offset_fields[i], b.Size() - offset_fields[i]);
    first_words.push_back(b.Here());
    for (uint32_t word : entries[i].words) b.U32(word);
  }
  return first_words;
}

Body& DataFileWriter::Scpt(const std::vector<Script>& scripts) {
  Body& b = Chunk("SCPT");
  b.U32(uint32_t(scripts.size()));
  std::vector<uint32_t> slots;
  // Follows the same pointer-table pattern as the other lists: a count, reserved offsets, then
  // records, each aimed at by its slot.
  for (size_t i = 0; i < scripts.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < scripts.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.Text(scripts[i].name);
    b.I32(scripts[i].code_index);
  }
  return b;
}

Body& DataFileWriter::Tags(const std::vector<std::string>& tags,
                           const std::vector<AssetTags>& assets, uint32_t version) {
  Body& b = Chunk("TAGS");
  // The version word comes first, then the tag names, then for each asset its key and tag names
  // behind an offset table.
  b.U32(version);
  b.U32(uint32_t(tags.size()));
  for (const std::string& tag : tags) b.Text(tag);
  b.U32(uint32_t(assets.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < assets.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < assets.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.I32(assets[i].key);
    b.U32(uint32_t(assets[i].tags.size()));
    for (const std::string& tag : assets[i].tags) b.Text(tag);
  }
  return b;
}

Body& DataFileWriter::Lang(const std::vector<std::optional<std::string>>& keys,
                           const std::vector<LanguageRecord>& languages, int32_t language_count,
                           int32_t key_count) {
  Body& b = Chunk("LANG");
  // An absent text and an empty one both end up as a 0 word, since Text records no fixup for an
  // empty string.
  const auto text = [&b](const std::optional<std::string>& t) {
    if (t.has_value()) {
      b.Text(*t);
    } else {
      b.U32(0);
    }
  };
  b.U32(0);
  // A negative count means the vector size is used. A non-negative count is written as given, even
  // if it differs from what follows.
  b.I32(language_count >= 0 ? language_count : int32_t(languages.size()));
  b.I32(key_count >= 0 ? key_count : int32_t(keys.size()));
  for (const auto& key : keys) text(key);
  for (const LanguageRecord& language : languages) {
    text(language.label);
    text(language.second_label);
    for (const auto& t : language.texts) text(t);
  }
  return b;
}

Body& DataFileWriter::Glob(const std::vector<int32_t>& code_indices) {
  Body& b = Chunk("GLOB");
  b.U32(uint32_t(code_indices.size()));
  for (int32_t index : code_indices) b.I32(index);
  return b;
}

Body& DataFileWriter::Txtr(const std::vector<Texture>& textures) {
  // Runtime generation 2 and later add one word to each texture head.
  const bool newer = runtime_generation_ >= 2;
  Body& b = Chunk("TXTR");
  b.U32(uint32_t(textures.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < textures.size(); ++i) slots.push_back(b.Reserve());
  std::vector<uint32_t> data_slots;
  // The heads come first and the data blobs after all of them, with each head's data slot aimed at
  // its own blob.
  for (size_t i = 0; i < textures.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.U32(textures[i].flags);
    if (newer) b.U32(textures[i].extra);
    data_slots.push_back(b.Reserve());
  }
  for (size_t i = 0; i < textures.size(); ++i) {
    b.Point(data_slots[i], b.Here());
    b.Bytes(textures[i].data.data(), textures[i].data.size());
  }
  return b;
}

std::vector<Label> DataFileWriter::Tpag(const std::vector<TexturePageEntry>& entries) {
  Body& b = Chunk("TPAG");
  b.U32(uint32_t(entries.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < entries.size(); ++i) slots.push_back(b.Reserve());
  std::vector<Label> places;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TexturePageEntry& e = entries[i];
    b.Point(slots[i], b.Here());
    // The returned labels give each entry's place, so other records can point at it with Offset.
    places.push_back(b.Here());
    for (int16_t field : {e.x, e.y, e.width, e.height, e.x_offset, e.y_offset, e.crop_width,
                          e.crop_height, e.original_width, e.original_height, e.texture}) {
      b.I16(field);
    }
  }
  return places;
}

// An action list of one action: {count 1, action offset}, the action nine
// words with the code entry at +32.
static void ActionList(Body& b, int32_t code_index) {
  // Here() is the position of the offset word itself, so Plus(4) points just past it, where the
  // action begins. The eight zero words put the code index at +32.
  b.U32(1);
  b.Offset(b.Here().Plus(4));
  for (int word = 0; word < 8; ++word) b.U32(0);
  b.I32(code_index);
}

// Event lists follow the record: per type a count and entry offsets; each
// entry {number, action count 1, action offset}; each action nine words with
// the code entry at +32.
static void ObjectEvents(Body& b, const Object& object) {
  // Every object writes all 15 event types, so object.events must hold at least 15 lists. An empty
  // type still gets a count of 0.
  constexpr uint32_t kTypes = 15;
  b.U32(kTypes);
  std::vector<uint32_t> type_slots;
  for (uint32_t t = 0; t < kTypes; ++t) type_slots.push_back(b.Reserve());
  for (uint32_t t = 0; t < kTypes; ++t) {
    b.Point(type_slots[t], b.Here());
    const std::vector<ObjectEventEntry>& entries = object.events[t];
    b.U32(uint32_t(entries.size()));
    std::vector<uint32_t> entry_slots;
    for (size_t i = 0; i < entries.size(); ++i) entry_slots.push_back(b.Reserve());
    for (size_t i = 0; i < entries.size(); ++i) {
      b.Point(entry_slots[i], b.Here());
      b.I32(entries[i].number);
      ActionList(b, entries[i].code_index);
    }
  }
}

Body& DataFileWriter::Objt(const std::vector<std::optional<Object>>& objects) {
  Body& b = Chunk("OBJT");
  b.U32(uint32_t(objects.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < objects.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < objects.size(); ++i) {
    // An empty slot is skipped, which leaves its reserved offset at 0.
    if (!objects[i].has_value()) continue;
    const Object& o = *objects[i];
    b.Point(slots[i], b.Here());
    b.Text(o.name);
    b.I32(o.sprite);
    b.U32(o.visible);
    b.U32(o.solid);
    b.I32(o.depth);
    b.U32(o.persistent);
    b.I32(o.parent);
    b.I32(o.mask);
    // Physics fields appear from format version 6. Friction, awake and kinematic appear only from
    // version 9, between the point count and the points.
    if (format_version_ >= 6) {
      b.U32(o.physics);
      b.U32(o.sensor);
      b.I32(o.shape);
      b.F32(o.density);
      b.F32(o.restitution);
      b.I32(o.group);
      b.F32(o.linear_damping);
      b.F32(o.angular_damping);
      b.I32(int32_t(o.points.size()));
      if (format_version_ >= 9) {
        b.F32(o.friction);
        b.U32(o.awake);
        b.U32(o.kinematic);
      }
      for (const auto& [x, y] : o.points) {
        b.F32(x);
        b.F32(y);
      }
    }
    // The event lists follow directly after the object's own fields.
    ObjectEvents(b, o);
  }
  return b;
}

Body& DataFileWriter::Path(const std::vector<std::optional<PathRecord>>& paths) {
  Body& b = Chunk("PATH");
  b.U32(uint32_t(paths.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < paths.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i].has_value()) continue;
    const PathRecord& p = *paths[i];
    b.Point(slots[i], b.Here());
    b.Text(p.name);
    b.I32(p.kind);
    b.U32(p.closed);
    b.I32(p.precision);
    b.U32(uint32_t(p.points.size()));
    for (const PathPointRecord& point : p.points) {
      b.F32(point.x);
      b.F32(point.y);
      b.F32(point.speed);
    }
  }
  return b;
}

Body& DataFileWriter::Tmln(const std::vector<std::optional<TimeLineRecord>>& timelines) {
  Body& b = Chunk("TMLN");
  b.U32(uint32_t(timelines.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < timelines.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < timelines.size(); ++i) {
    if (!timelines[i].has_value()) continue;
    const TimeLineRecord& t = *timelines[i];
    b.Point(slots[i], b.Here());
    b.Text(t.name);
    b.U32(uint32_t(t.moments.size()));
    std::vector<uint32_t> actions;
    // Each moment is its time plus an offset to its action list. All action lists follow after the
    // moment table.
    for (const TimeLineMomentEntry& m : t.moments) {
      b.I32(m.time);
      actions.push_back(b.Reserve());
    }
    for (size_t k = 0; k < t.moments.size(); ++k) {
      b.Point(actions[k], b.Here());
      ActionList(b, t.moments[k].code_index);
    }
  }
  return b;
}

// A list of records written right after it: count, offsets, records.
template <typename T, typename Write>
static void RecordList(Body& b, uint32_t placeholder, const std::vector<T>& records,
                       Write write) {
  // The placeholder is always aimed here, so even an empty list gets a count of 0 rather than
  // offset 0.
  b.Point(placeholder, b.Here());
  b.U32(uint32_t(records.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < records.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < records.size(); ++i) {
    b.Point(slots[i], b.Here());
    write(records[i]);
  }
}

static void RoomTile(Body& b, const RoomTileEntry& t) {
  for (int32_t v : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) {
    b.I32(v);
  }
  b.F32(t.xscale);
  b.F32(t.yscale);
  b.U32(t.colour);
}

// An asset list, or offset 0 for an empty one.
template <typename T, typename Write>
static void AssetList(Body& b, uint32_t placeholder, const std::vector<T>& records, Write write) {
  // An empty list leaves the placeholder at 0 and writes nothing.
  if (!records.empty()) RecordList(b, placeholder, records, write);
}

static void RoomLayer(Body& b, const RoomLayerRecord& l) {
  b.Text(l.name);
  b.I32(l.id);
  b.I32(l.kind);
  b.I32(l.depth);
  b.F32(l.x_offset);
  b.F32(l.y_offset);
  b.F32(l.hspeed);
  b.F32(l.vspeed);
  b.U32(l.visible);
  // Kinds 1 to 4 append their own data; any other kind ends after the visible flag.
  switch (l.kind) {
    case 1: {
      const RoomLayerBackground& g = l.background;
      for (int32_t v : {int32_t(g.visible), int32_t(g.foreground), g.sprite, int32_t(g.htiled),
                        int32_t(g.vtiled), int32_t(g.stretch)}) {
        b.I32(v);
      }
      b.U32(g.colour);
      b.F32(g.image_index);
      b.F32(g.image_speed);
      b.I32(g.speed_type);
      break;
    }
    case 2:
      b.U32(uint32_t(l.instance_ids.size()));
      for (int32_t id : l.instance_ids) b.I32(id);
      break;
    case 3: {
      // Three offsets, to the tiles, sprites and sequences, come before the lists they point at.
      const uint32_t tiles = b.Reserve();
      const uint32_t sprites = b.Reserve();
      const uint32_t sequences = b.Reserve();
      AssetList(b, tiles, l.tiles, [&b](const RoomTileEntry& t) { RoomTile(b, t); });
      AssetList(b, sprites, l.sprites, [&b](const RoomLayerSprite& s) {
        b.Text(s.name);
        for (int32_t v : {s.sprite, s.x, s.y}) b.I32(v);
        b.F32(s.xscale);
        b.F32(s.yscale);
        b.U32(s.colour);
        b.F32(s.image_speed);
        b.I32(s.speed_type);
        b.F32(s.image_index);
        b.F32(s.angle);
      });
      AssetList(b, sequences, l.sequences, [&b](const RoomLayerSequence& s) {
        b.Text(s.name);
        for (int32_t v : {s.sequence, s.x, s.y}) b.I32(v);
        b.F32(s.xscale);
        b.F32(s.yscale);
        b.U32(s.colour);
        b.F32(s.speed_scale);
        b.I32(s.speed_type);
        b.F32(s.head_position);
        b.F32(s.angle);
      });
      break;
    }
    case 4:
      b.I32(l.tileset);
      b.I32(l.tilemap_width);
      b.I32(l.tilemap_height);
      // The cells carry no count of their own here.
      for (uint32_t cell : l.cells) b.U32(cell);
      break;
    default: break;
  }
}

Body& DataFileWriter::Room(const std::vector<std::optional<RoomRecord>>& rooms) {
  Body& b = Chunk("ROOM");
  b.U32(uint32_t(rooms.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < rooms.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < rooms.size(); ++i) {
    if (!rooms[i].has_value()) continue;
    const RoomRecord& r = *rooms[i];
    b.Point(slots[i], b.Here());
    b.Text(r.name);
    b.Text(r.caption);
    b.U32(r.width);
    b.U32(r.height);
    b.U32(r.speed);
    b.U32(r.persistent);
    b.U32(r.colour);
    b.U32(r.show_colour);
    b.I32(r.creation_code);
    // Bits 0 to 2 hold views_enabled, clear_window_before_views and keep_display. For example,
    // views plus keep_display gives 5.
    b.U16(uint16_t(r.views_enabled) | uint16_t(r.clear_window_before_views) << 1 |
          uint16_t(r.keep_display) << 2);
    b.I16(r.version);
    // The four list offsets are reserved now and aimed as each list is written below.
    const uint32_t backgrounds = b.Reserve();
    const uint32_t views = b.Reserve();
    const uint32_t instances = b.Reserve();
    const uint32_t tiles = b.Reserve();
    // Both branches take 32 bytes (4 + 16 + 12 in the physics case), so the fields after them sit
    // at the same place. Format below 6 with room version below 2 writes neither.
    if (format_version_ >= 6) {
      b.U32(r.physics);
      b.Zeros(16);
      b.F32(r.gravity_x);
      b.F32(r.gravity_y);
      b.F32(r.pixels_to_metres);
    } else if (r.version >= 2) {
      b.Zeros(32);
    }
    // Layer and sequence offsets exist only from room version 2 and 3. Otherwise the 0 is a dummy
    // placeholder that is never used.
    const uint32_t layers = r.version >= 2 ? b.Reserve() : 0;
    const uint32_t sequences = r.version >= 3 ? b.Reserve() : 0;
    RecordList(b, backgrounds, r.backgrounds, [&b](const RoomBackgroundRecord& g) {
      for (int32_t v : {int32_t(g.visible), int32_t(g.foreground), g.index, g.x, g.y,
                        int32_t(g.htiled), int32_t(g.vtiled), g.hspeed, g.vspeed,
                        int32_t(g.stretch)}) {
        b.I32(v);
      }
    });
    RecordList(b, views, r.views, [&b](const RoomViewRecord& v) {
      for (int32_t w : {int32_t(v.visible), v.xview, v.yview, v.wview, v.hview, v.xport, v.yport,
                        v.wport, v.hport, v.hborder, v.vborder, v.hspeed, v.vspeed, v.object}) {
        b.I32(w);
      }
    });
    RecordList(b, instances, r.instances, [&b](const RoomInstanceEntry& n) {
      b.I32(n.x);
      b.I32(n.y);
      b.I32(n.object);
      b.I32(n.id);
      b.I32(n.creation_code);
      b.F32(n.xscale);
      b.F32(n.yscale);
      b.F32(n.image_speed);
      b.I32(n.image_index);
      b.U32(n.colour);
      b.F32(n.angle);
      b.I32(n.precreate_code);
    });
    RecordList(b, tiles, r.tiles, [&b](const RoomTileEntry& t) { RoomTile(b, t); });
    if (r.version >= 2) {
      RecordList(b, layers, r.layers, [&b](const RoomLayerRecord& l) { RoomLayer(b, l); });
    }
    // The sequence list: its count, then the sequence indices; none is 0.
    if (r.version >= 3 && !r.sequences.empty()) {
      b.Point(sequences, b.Here());
      b.I32(int32_t(r.sequences.size()));
      for (int32_t index : r.sequences) b.I32(index);
    }
  }
  return b;
}

Body& DataFileWriter::Dbgi(const std::vector<int32_t>& entry_numbers,
                           const std::vector<std::vector<uint32_t>>& records) {
  Body& b = Chunk("DBGI");
  // Entry numbers are written inline. The records sit behind an offset table, each as its word
  // count followed by its words.
  b.U32(uint32_t(entry_numbers.size()));
  for (int32_t n : entry_numbers) b.I32(n);
  b.U32(uint32_t(records.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < records.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < records.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.U32(uint32_t(records[i].size()));
    for (uint32_t word : records[i]) b.U32(word);
  }
  return b;
}

// Each list entry points at a u32 that holds the offset of the text.
static Body& TextIndirectionList(DataFileWriter& writer, const char tag[4],
                                 const std::vector<std::string>& texts) {
  Body& b = writer.Chunk(tag);
  b.U32(uint32_t(texts.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < texts.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < texts.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.Text(texts[i]);
  }
  return b;
}

Body& DataFileWriter::DebugSources(const std::vector<std::string>& texts) {
  return TextIndirectionList(*this, "SCPT", texts);
}

Body& DataFileWriter::Inst(const std::vector<std::string>& names) {
  return TextIndirectionList(*this, "INST", names);
}

// Writes the count, one offset per text, then each text as a length word, its bytes and a NUL.
// Text i lands in slot i, matching InternText's indices. Returns the position of each length word
// so Finish can derive text offsets.
std::vector<uint32_t> DataFileWriter::BuildStringTable(Body& b) {
  b.U32(uint32_t(texts_.size()));
  std::vector<uint32_t> slots, records;
  for (size_t i = 0; i < texts_.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < texts_.size(); ++i) {
    b.Point(slots[i], b.Here());
    records.push_back(b.Size());
    b.U32(uint32_t(texts_[i].size()));
    b.Bytes(texts_[i].data(), texts_[i].size());
    b.U8(0);
  }
  return records;
}

// Gives a label's absolute file offset: its body's start plus its position. A negative body gives
// 0, and an unknown body throws from at.
uint64_t DataFileWriter::Resolve(const std::vector<uint64_t>& starts, Label label) const {
  if (label.body < 0) return 0;
  return starts.at(size_t(label.body)) + label.position;
}

std::vector<uint8_t> DataFileWriter::Finish() {
  // Calling Strg here adds STRG as the last chunk.
  if (!texts_.empty() && string_table_ < 0) Strg();
  Body* strings = string_table_ >= 0 ? &chunks_[size_t(string_table_)]->body : nullptr;
  std::vector<uint32_t> records;
  if (strings != nullptr) {
    // Clearing first discards anything written into STRG, so the table is rebuilt from texts_ each
    // time Finish runs.
    strings->bytes_.clear();
    strings->offsets_.clear();
    records = BuildStringTable(*strings);
  }

  std::vector<uint64_t> starts;
  // The file opens with an 8-byte FORM head and each chunk with 8 bytes of tag and size, so starts
  // holds body starts. For example, a first body of 72 bytes starts at 16 and the next at 96.
  uint64_t position = 8;
  for (const auto& chunk : chunks_) {
    starts.push_back(position + 8);
    position += 8 + chunk->body.Size();
  }
  // Offsets are stored as 32-bit words, so a larger image could not be addressed.
  if (position > 0xFFFFFFFFu) throw std::length_error("data file larger than 4 GiB");

  // Text i's record is the i-th entry of the string table; the offset
  // stored for a name points past the record's length word.
  std::vector<uint64_t> text_offsets;
  for (uint32_t record : records) {
    text_offsets.push_back(starts[size_t(string_table_)] + record + 4);
  }

  // Links each use to the next one, leaving the last use's word alone. For example, uses at 1000
  // and 1048 with mask 0x0FFFFFFF turn a word 0x50000000 into 0x50000030.
  for (const Chain& chain : chains_) {
    for (size_t i = 0; i + 1 < chain.uses.size(); ++i) {
      const Label word = chain.uses[i].Plus(chain.word_delta);
      Body& body = chunks_.at(size_t(word.body))->body;
      // Uses may sit in different bodies, because distances come from absolute positions.
      const uint32_t distance =
          uint32_t(Resolve(starts, chain.uses[i + 1]) - Resolve(starts, chain.uses[i]));
      const uint32_t old = body.GetU32(word.position);
      body.SetU32(word.position, (old & ~chain.distance_mask) | (distance & chain.distance_mask));
    }
  }

  // position is now the full file size; FORM's size word counts everything after the first 8
  // bytes.
  std::vector<uint8_t> image(size_t(position), 0);
  std::memcpy(image.data(), "FORM", 4);
  PutU32(image, 4, uint32_t(position - 8));
  for (size_t c = 0; c < chunks_.size(); ++c) {
    Body& body = chunks_[c]->body;
    // Fixups write into the body's own bytes before the copy, so the body keeps the resolved
    // values.
    for (const Body::OffsetFixup& fix : body.offsets_) {
      body.SetU32(fix.at, uint32_t(Resolve(starts, fix.target)));
    }
    for (const Body::TextFixup& fix : body.texts_) {
      body.SetU32(fix.at, uint32_t(text_offsets.at(size_t(fix.text))));
    }
    const size_t head = size_t(starts[c] - 8);
    std::memcpy(&image[head], chunks_[c]->tag, 4);
    PutU32(image, head + 4, body.Size());
    // The copy is skipped for an empty body, whose data() may be null.
    if (body.Size() != 0) std::memcpy(&image[head + 8], body.bytes_.data(), body.Size());
  }
  return image;
}

}  // namespace datafile
