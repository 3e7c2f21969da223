#pragma once
// The audio task: times the notes of the audio object.

// Task body: waits for the end of the start-up screen (event flag 4), then
// a second, then calls the note timer on every framework tick (flag 2).
void audio_task();
