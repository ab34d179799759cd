// The audio builtins' registrar (the "Sound.." group of start-up) and the
// audio's system-status event.
#pragma once

void Audio_Register();
// The rows of emitters, the listener, buffer sounds, queues, recording,
// streams and sync groups; the last part of Audio_Register.
void Audio_RegisterSourcesAndGroups();
// Kind 75 {"event_type": "audio_system_status", "status": "available"},
// once at start, whatever the state of the audio.
void Audio_PostSystemStatusEvent();
