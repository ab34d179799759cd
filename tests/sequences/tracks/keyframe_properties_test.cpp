// Keyframes, keys, sequence instances, evaluated nodes and curves as
// scripts see them: each class's rows with their conversions, colour
// arrays (alpha first), references, index errors of both wordings, and the
// change stamps only curve writes give.
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/foundation/gc_container.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"
#include "tests/sequences/tracks/sequence_script_test_support.h"

namespace {

using sequence_test::ScriptViewTest;
using test_support::ObjectValue;
using test_support::RecordingConsole;

// The error given when an index is applied to a property that is not an array.
constexpr const char* kNotArray = "trying to index a property which is not an array";

// Roots the object globally so a collection during the test cannot free it, and returns it so the
// call can wrap a new-expression.
template <typename T>
T* Rooted(T* object) {
  GC_AddGlobalRoot(object);
  return object;
}

TEST_F(ScriptViewTest, KeyframeChannelsAreReadSortedAndWrittenByChannel) {
  auto* keyframe = Rooted(new Keyframe<CRealTrackKey>());
  EXPECT_STREQ(keyframe->class_name, "SequenceKeyframe");
  auto* two = new CRealTrackKey();
  two->channel = 2;
  auto* zero = new CRealTrackKey();
  zero->channel = 0;
  auto* zero_again = new CRealTrackKey();
  zero_again->channel = 0;
  // Both zero keys are on channel 0, so zero_again, coming later, replaces zero. Reading back
  // lists the keys sorted by channel: 0, then 2.
  RValue keys = Objects({two, zero, zero_again});
  const int32_t stamp = keyframe->changeStamp;
  Set(keyframe, "channels", keys);
  RValue_Free(&keys);
  RValue read = Get(keyframe, "channels");
  EXPECT_EQ(ObjectsOf(read), (std::vector<KKObjectBase*>{zero_again, two}));
  RValue_Free(&read);
  EXPECT_EQ(Raised([&] { Get(keyframe, "channels", 2); }),
            "trying to access index 2 from an array with 2 elements");
  // The whole array can be replaced, but a single element cannot be written. The write that raises
  // changes nothing, so the count stays 2.
  EXPECT_EQ(Raised([&] { Set(keyframe, "channels", 1, 0); }),
            "Can't currently set an individual element of the channels property");
  RValue not_key = Objects({keyframe});
  EXPECT_EQ(Raised([&] { Set(keyframe, "channels", not_key); }),
            "Entry 0 in array passed to channels property is not an keyframe channel");
  RValue_Free(&not_key);
  EXPECT_EQ(keyframe->ChannelCount(), 2);

  Set(keyframe, "frame", 12.5);
  // A negative length is accepted as written. Stretch is stored and read back as the real 1.0.
  Set(keyframe, "length", -3);
  Set(keyframe, "stretch", 1);
  EXPECT_EQ(Real(keyframe, "frame"), 12.5);
  EXPECT_EQ(Real(keyframe, "length"), -3);
  EXPECT_EQ(Real(keyframe, "stretch"), 1.0);
  EXPECT_EQ(Real(keyframe, "disabled"), 0.0);
  EXPECT_EQ(Raised([&] { Get(keyframe, "frame", 0); }), kNotArray);
  // Keyframe writes give no change stamp.
  EXPECT_EQ(keyframe->changeStamp, stamp);
}

// One colour write: four components, alpha first, or the packed number when written is empty.
// packed is the int the key must then hold.
struct ColourRow {
  std::vector<double> written;  // empty: the number below
  double number;
  uint32_t packed;
};

TEST_F(ScriptViewTest, KeyColoursAreArraysWithAlphaFirstAndWrapPerComponent) {
  // Alpha goes to the top byte and red to the low byte, and each component is scaled by 255 and
  // wrapped to a byte. Red 1.2 gives 306, which wraps to 50 (0x32). Alpha 0.5 gives 127 (0x7F),
  // and blue -0.2 gives -51, which wraps to 205 (0xCD).
  const ColourRow rows[] = {
      {{1, 1, 0, 0}, 0, 0xFF0000FFu},
      {{1, 1.2, 0, 0}, 0, 0xFF000032u},
      {{0.5, 0, 1, -0.2}, 0, 0x7FCDFF00u},
      {{}, 0x11223344, 0x11223344u},
  };
  for (const ColourRow& row : rows) {
    auto* key = Rooted(new CColorTrackKey());
    key->curveIndex = 3;
    key->hasEmbeddedCurve = 1;
    if (row.written.empty()) {
      Set(key, "colour", row.number);
    } else {
      RValue value = Array({test_support::Real(row.written[0]), test_support::Real(row.written[1]),
                            test_support::Real(row.written[2]), test_support::Real(row.written[3])});
      // The row writes through the "color" spelling while the number path uses "colour", so both
      // spellings are exercised.
      Set(key, "color", value);
      RValue_Free(&value);
    }
    EXPECT_EQ(uint32_t(key->colour), row.packed) << row.number;
    // Any colour write drops the key's curve: the index goes back to -1 and the embedded flag is
    // cleared.
    EXPECT_EQ(key->curveIndex, -1);
    EXPECT_EQ(key->hasEmbeddedCurve, 0);
  }
  auto* key = Rooted(new CColorTrackKey());
  EXPECT_STREQ(key->class_name, "SequenceColourKeyframeData");
  key->colour = int32_t(0xFF0000FFu);
  RValue read = Get(key, "colour");
  // Reading unpacks the colour back into four reals, alpha first.
  EXPECT_EQ(RealsOf(read), (std::vector<double>{1, 1, 0, 0}));
  RValue_Free(&read);
  EXPECT_EQ(Real(key, "color", 0), 1.0);
  EXPECT_EQ(Raised([&] { Get(key, "color", 4); }),
            "trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(Raised([&] { Set(key, "color", 1, 0); }), kNotArray);
  RValue three = Array({test_support::Real(1), test_support::Real(1), test_support::Real(1)});
  // A three-element array is rejected, and the colour keeps its previous packed value.
  EXPECT_EQ(Raised([&] { Set(key, "color", three); }), "Invalid array passed to color property");
  RValue_Free(&three);
  EXPECT_EQ(uint32_t(key->colour), 0xFF0000FFu);
}

TEST_F(ScriptViewTest, KeyCurvesAreHeldByIndexOrEmbedded) {
  CAnimCurve* in_table = SequenceManager::CreateCurve();
  auto* loose = Rooted(new CAnimCurve());
  auto* key = Rooted(new CRealTrackKey());
  // A key with no curve reads -1.
  EXPECT_EQ(Real(key, "curve"), -1.0);
  // A curve object that was not made through the manager's table is kept as an embedded curve.
  Set(key, "curve", ObjectValue(loose));
  EXPECT_EQ(key->hasEmbeddedCurve, 1);
  EXPECT_EQ(Object(key, "curve"), loose);
  // Writing a table index switches the key back to indexed mode and clears the embedded pointer.
  Set(key, "curve", in_table->index);
  EXPECT_EQ(key->hasEmbeddedCurve, 0);
  EXPECT_EQ(key->embeddedCurve, nullptr);
  EXPECT_EQ(Object(key, "curve"), in_table);
  EXPECT_EQ(Raised([&] { Set(key, "curve", 5); }),
            "Invalid curve passed to curve property of keyframe channel");
  EXPECT_EQ(Raised([&] { Set(key, "curve", ObjectValue(key)); }),
            "Invalid curve passed to curve property of keyframe channel");
  // Both refused writes leave the earlier index in place.
  EXPECT_EQ(key->curveIndex, in_table->index);
  const int32_t stamp = key->changeStamp;
  Set(key, "value", 2.5);
  EXPECT_EQ(Real(key, "value"), 2.5);
  // Writing value drops the curve, which then reads -1 again. The change stamp stays the same.
  EXPECT_EQ(Real(key, "curve"), -1.0);
  EXPECT_EQ(key->changeStamp, stamp);
}

TEST_F(ScriptViewTest, KeyRowsOfEachClass) {
  CSequence* target = SequenceManager::CreateSequence();
  auto* sequence_key = Rooted(new CSequenceTrackKey());
  EXPECT_EQ(Real(sequence_key, "sequence"), -1.0);
  Set(sequence_key, "sequence", target->index);
  EXPECT_EQ(Object(sequence_key, "sequence"), target);
  // Index 4 names no sequence and is refused. A write with an index into this scalar property
  // gives the not-an-array error.
  EXPECT_EQ(Raised([&] { Set(sequence_key, "sequence", 4); }),
            "Invalid sequence passed to sequence property of keyframe channel");
  EXPECT_EQ(Raised([&] { Set(sequence_key, "sequence", 0, 0); }), kNotArray);

  auto* message = Rooted(new CMessageEventKey());
  RValue events = Array({test_support::String("a"), test_support::String("b")});
  Set(message, "events", events);
  RValue_Free(&events);
  ASSERT_EQ(message->eventCount, 2);
  // The strings are copied into the key's own events list.
  EXPECT_STREQ(message->events[1], "b");
  RValue texts = Get(message, "events");
  ASSERT_EQ(RValue_Kind(&texts), uint32_t(KIND_ARRAY));
  EXPECT_EQ(test_support::TextOf(texts.arr->items[0]), "a");
  RValue_Free(&texts);
  // This row's index error uses the "Trying to access entry" wording, not the "trying to access
  // index" of channels and colours.
  EXPECT_EQ(Raised([&] { Get(message, "events", 2); }),
            "Trying to access entry 2 in an array with 2 elements");
  RValue mixed = Array({test_support::String("c"), test_support::Real(1)});
  // A non-string entry refuses the whole write, so event 0 still reads "a".
  EXPECT_EQ(Raised([&] { Set(message, "events", mixed); }),
            "Entry 1 in array passed to events property is not a string");
  RValue_Free(&mixed);
  EXPECT_STREQ(message->events[0], "a");
  EXPECT_EQ(Raised([&] { Set(message, "events", 1, 0); }),
            "Can't currently set an individual element of the events property");

  auto* text = Rooted(new CStringTrackKey());
  EXPECT_EQ(Text(text, "value"), "");
  SetText(text, "value", "hello");
  EXPECT_EQ(Text(text, "value"), "hello");
  auto* flag = Rooted(new CBoolTrackKey());
  Set(flag, "value", 1);
  EXPECT_EQ(Real(flag, "value"), 1.0);
  auto* audio = Rooted(new CAudioTrackKey());
  Set(audio, "emitterIndex", 4.9);
  Set(audio, "channel", 3);
  // 4.9 is truncated to 4 when stored as an integer.
  EXPECT_EQ(Real(audio, "emitterIndex"), 4);
  EXPECT_EQ(Real(audio, "channel"), 3);
  // A string that does not parse as an integer raises instead of becoming 0.
  EXPECT_EQ(Raised([&] { SetText(audio, "soundIndex", "x"); }),
            "unable to convert string \"x\" to integer");

  auto* moment = Rooted(new CMomentEventKey());
  EXPECT_STREQ(moment->class_name, "SequenceKeyframeData");
  // The moment key has no accessor in this test, so its event slot is looked up by id and must
  // default to -1.
  RValue* event = moment->FindSlot(VariableStruct_ReadId("event"));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->real, -1.0);
}

TEST_F(ScriptViewTest, InstancePlaybackRowsClampAndReport) {
  CSequence* sequence = SequenceManager::CreateSequence();
  sequence->length = 60;
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  instance->sequenceIndex = sequence->index;
  // The head position is clamped to 0 through the sequence's length of 60, and the last head
  // position follows the clamped value.
  Set(instance, "headPosition", 1000);
  EXPECT_EQ(instance->headPosition, 60.0f);
  EXPECT_EQ(instance->lastHeadPosition, 60.0f);
  Set(instance, "headPosition", -3);
  EXPECT_EQ(Real(instance, "headPosition"), 0.0);
  // Direction is stored as its sign: 0 becomes 1 and -0.1 becomes -1. Volume is clamped at 0.
  Set(instance, "headDirection", 0);
  EXPECT_EQ(instance->headDirection, 1.0f);
  Set(instance, "headDirection", -0.1);
  EXPECT_EQ(Real(instance, "headDirection"), -1.0);
  Set(instance, "volume", -2);
  EXPECT_EQ(Real(instance, "volume"), 0.0);
  // paused is read-only, and a new instance has no element and no active tracks.
  EXPECT_EQ(Raised([&] { Set(instance, "paused", 1); }), "Unable to set property");
  EXPECT_EQ(Real(instance, "elementID"), -1.0);
  EXPECT_EQ(Raised([&] { Get(instance, "activeTracks", 0); }),
            "trying to access index 0 from an array with 0 elements");
  EXPECT_EQ(Object(instance, "sequence"), sequence);

  // Bad sequence writes are reported on the debug console instead of raised. The three messages
  // are for an unknown index, an object that is not a sequence, and a null object.
  RecordingConsole debug(DebugOutputConsole);
  Set(instance, "sequence", 7);
  Set(instance, "sequence", ObjectValue(instance));
  Set(instance, "sequence", ObjectValue(nullptr));
  EXPECT_EQ(debug.text,
            "sequence property - specified sequence does not exist\n"
            "sequence property - specified object is not a sequence\n"
            "sequence property - invalid sequence specified\n");
  CSequence* other = SequenceManager::CreateSequence();
  debug.text.clear();
  Set(instance, "sequence", other->index);
  // The message reports the index written; the second sequence created here has index 1.
  EXPECT_EQ(debug.text, "setting sequence ID 1!!!\n");
  EXPECT_EQ(instance->sequenceIndex, other->index);
  instance->sequenceIndex = 9;
  // Reading returns the stored index as a number even when no sequence has index 9.
  EXPECT_EQ(Real(instance, "sequence"), 9.0);
}

TEST_F(ScriptViewTest, NodeValuesColoursAndMatrix) {
  auto* node = Rooted(new TrackEvalNode());
  // posx feeds the matrix's translation element 12 without touching valueFlags.
  Set(node, "posx", 40);
  EXPECT_EQ(Real(node, "matrix", 12), 40.0);
  EXPECT_EQ(node->valueFlags, 0u);
  // xorigin sets own-value bit 0x01 and is subtracted from the translation, so element 12 goes
  // from 40 to 38.
  Set(node, "xorigin", 2);
  EXPECT_EQ(node->ownValueFlags & 0x01, 0x01);
  EXPECT_EQ(Real(node, "matrix", 12), 38.0);
  Set(node, "imagespeed", 2);
  EXPECT_EQ(node->ownValueFlags & 0x04, 0x04);

  RValue fifteen = Array({});
  // Sixteen items are allocated so the same array can be shortened to 15 for the error and then
  // restored to 16.
  fifteen.arr->items = static_cast<RValue*>(MM_Alloc(16 * sizeof(RValue)));
  for (int32_t i = 0; i < 16; ++i) RValue_SetReal(&fifteen.arr->items[i], i);
  fifteen.arr->length = 15;
  EXPECT_EQ(Raised([&] { Set(node, "matrix", fifteen); }), "Invalid array passed to matrix property");
  fifteen.arr->length = 16;
  Set(node, "matrix", fifteen);
  RValue_Free(&fifteen);
  EXPECT_EQ(Real(node, "matrix", 15), 15.0);
  // A full matrix write sets these value flags and leaves posx at 40, so the matrix is not
  // decomposed back into positions.
  EXPECT_EQ(node->valueFlags, 0x8c100u);
  EXPECT_EQ(node->posx, 40.0f);
  // Reading and writing out of range give the same message but different capitalisation.
  EXPECT_EQ(Raised([&] { Get(node, "matrix", 16); }),
            "trying to access index 16 from an array with 16 elements");
  EXPECT_EQ(Raised([&] { Set(node, "matrix", 1, 16); }),
            "Trying to access index 16 from an array with 16 elements");

  node->valueFlags = 0;
  const float multiply[4] = {0.5f, 0.25f, 0.0f, 1.0f};
  std::memcpy(node->colourMultiply, multiply, sizeof multiply);
  RValue colour = Get(node, "colormultiply");
  // The stored order is red, green, blue, alpha, while the array read puts alpha first: stored
  // {0.5, 0.25, 0, 1} reads as {1, 0.5, 0.25, 0}. An indexed read returns stored element 0, which
  // is 0.5.
  EXPECT_EQ(RealsOf(colour), (std::vector<double>{1, 0.5, 0.25, 0}));
  RValue_Free(&colour);
  EXPECT_EQ(Real(node, "colourmultiply", 0), 0.5);
  // A number write unpacks with red in the low byte and alpha in the top: 0x7F0000FF gives red 1,
  // green 0 and alpha 127/255. Only colourAdd changes, and only flag 0x200 is set.
  Set(node, "coloradd", double(0x7F0000FFu));
  EXPECT_EQ(node->colourAdd[0], 1.0f);
  EXPECT_EQ(node->colourAdd[1], 0.0f);
  EXPECT_EQ(node->colourAdd[3], 127.0f / 255.0f);
  EXPECT_EQ(node->colourMultiply[0], 0.5f);
  EXPECT_EQ(node->valueFlags, 0x200u);
  RValue short_array = Array({test_support::Real(1)});
  // Each short array is refused with a message that names its own property.
  EXPECT_EQ(Raised([&] { Set(node, "colouradd", short_array); }),
            "Invalid array passed to colorAdd property");
  EXPECT_EQ(Raised([&] { Set(node, "colormultiply", short_array); }),
            "Invalid array passed to colorMultiply property");
  RValue_Free(&short_array);
  EXPECT_EQ(Raised([&] { Set(node, "coloradd", 1, 4); }),
            "Trying to access index 4 from an array with 4 elements");

  auto* audio = Rooted(new CSequenceAudioTrack());
  node->track = audio;
  // With an audio track, the sprite and parent read -1 and instanceID reads -4. The track row is
  // read-only.
  EXPECT_EQ(Real(node, "spriteIndex"), -1.0);
  EXPECT_EQ(Real(node, "instanceID"), -4.0);
  EXPECT_EQ(Object(node, "track"), audio);
  EXPECT_EQ(Real(node, "parent"), -1.0);
  EXPECT_EQ(Raised([&] { Set(node, "track", 1); }), "Unable to set property");
}

TEST_F(ScriptViewTest, CurveWritesStampAndEmptyCachesSoTheNextEvaluationRebuilds) {
  CAnimCurve* curve = SequenceManager::CreateCurve();
  auto* channel = new CAnimCurveChannel();
  auto* a = new CCurvePoint();
  auto* b = new CCurvePoint();
  // Point a keeps its default position and value (0, 0) and b sits at (1, 4), so 0.5 evaluates to
  // the midpoint 2.
  b->posX = 1;
  b->value = 4;
  RValue points = Objects({a, b});
  Set(channel, "points", points);
  RValue_Free(&points);
  RValue channels = Objects({channel});
  int32_t stamp = curve->changeStamp;
  Set(curve, "channels", channels);
  RValue_Free(&channels);
  // Replacing the channels stamps the curve, and the first evaluation leaves the channel's cache
  // built.
  EXPECT_GT(curve->changeStamp, stamp);
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 2.0f);
  EXPECT_FALSE(channel->NeedsRebuild());

  // A point change: the channel sees it and rebuilds on the next evaluation.
  Set(b, "value", 8);
  // With b's value at 8, the midpoint rises to 4 without any stamp on the channel.
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 4.0f);
  Set(b, "posx", 0.5);
  // With b at posx 0.5, 0.25 is halfway from 0 to 8, so it gives 4.
  EXPECT_FLOAT_EQ(channel->Evaluate(0.25f), 4.0f);
  stamp = channel->changeStamp;
  Set(channel, "type", 7);
  EXPECT_EQ(Real(channel, "type"), 7.0);
  // Writing the type empties the cache and stamps the channel. Renaming the curve stamps the
  // curve.
  EXPECT_EQ(channel->cacheCount, 0);
  EXPECT_GT(channel->changeStamp, stamp);
  stamp = curve->changeStamp;
  SetText(curve, "name", "ramp");
  EXPECT_EQ(Text(curve, "name"), "ramp");
  EXPECT_GT(curve->changeStamp, stamp);

  EXPECT_EQ(Object(curve, "channels", 0), channel);
  EXPECT_EQ(Raised([&] { Get(curve, "channels", 1); }),
            "Trying to access entry 1 in an array with 1 elements");
  EXPECT_EQ(Raised([&] { Get(channel, "points", 2); }),
            "Trying to access entry 2 in an array with 2 elements");
  RValue wrong = Objects({a});
  EXPECT_EQ(Raised([&] { Set(curve, "channels", wrong); }),
            "Entry 0 in array passed to channels property is not an animation curve channel");
  EXPECT_EQ(Raised([&] { Set(channel, "points", ObjectValue(nullptr), 0); }),
            "Can't currently set an individual element of the points property");
  // A length of 3 with no items must be refused before any item is read. The length is set back to
  // 0 before freeing, since the items are gone.
  wrong.arr->length = 3;
  MM_Free(wrong.arr->items);
  wrong.arr->items = nullptr;
  EXPECT_EQ(Raised([&] { Set(channel, "points", wrong); }), "Invalid array passed to points property");
  wrong.arr->length = 0;
  RValue_Free(&wrong);
  // The refused write leaves the channel with its two points.
  EXPECT_EQ(channel->pointCount, 2);
}

}  // namespace
