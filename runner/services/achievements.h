// The achievement request queue as the frame and shutdown see it. This
// platform never signs the achievement service in and nothing queues a
// request yet, so the queue stays empty: processing and flushing find
// nothing to do.
#pragma once

// Every frame from the platform tick; works only while signed in.
void Achievement_ProcessQueue();
// Early in shutdown: saves the cache (nothing is written for an empty
// queue), then the platform's achievement shutdown, empty here.
void AchievementCache_Flush();
