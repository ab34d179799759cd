// The process's answers to the signals a player, a terminal or a pipe can
// send a running game: a request to end it, and writes nobody reads.
#pragma once

// Termination requests (SIGTERM, SIGINT, SIGHUP: a kill, Ctrl+C, a closed
// terminal) are only remembered, for the main loop to end the run in order,
// and close the dialogs open then (helper_processes.h), so that a wait for
// one ends too (one ignored when the process started, as under nohup, stays
// ignored);
// writes to a pipe whose reader is gone fail with EPIPE instead of ending
// the process (SIGPIPE ignored).
void PlatSignals_InstallTermination();
void PlatSignals_IgnoreBrokenPipe();
// The first termination request's signal number since the install, or 0.
// Safe on any thread.
int PlatSignals_TerminationRequest();
