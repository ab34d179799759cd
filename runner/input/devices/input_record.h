// Input recording and playback: with "-record" every step's committed
// input is appended to a file as one record; with "-playback" every step's
// input is read from such a file instead of the window's messages.
#pragma once

// Closes any open input file, then opens name: for reading when playback
// is on (recording is then off), else created or emptied for writing.
// Nothing happens without a name or with neither switch; a failed open
// leaves no file and turns nothing on except playback, which still keeps
// the window's messages out.
void IO_OpenInputFile(bool record, bool playback, const char* name);
void IO_CloseInputFile();
bool IO_PlaybackOn();
// One record from the file into the current tables; nothing once the file
// has ended, so the last record's state holds. A short last record is not
// used.
void IO_PlaybackStep();
// One record of the current tables to the file, flushed.
void IO_RecordStep();
