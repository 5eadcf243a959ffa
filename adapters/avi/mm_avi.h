#pragma once
#include "platform/win_types.h"

// The exports of mm_avi: one AVI clip at a time played in a child window of the caller's
// window through the platform's "avivideo" device, with MM_MCINOTIFY sent to that window when a
// play request ends. The library keeps one state: 0 not initialised, 1 device open, 2 clip
// open, 3 playing, 4 paused. Every call runs on the thread that owns the parent window. No path
// of the main program calls these; they stand on their own.

// The library is built with its own names hidden; these are its interface.
#pragma GCC visibility push(default)
extern "C" {

int Avi_Init();
int Avi_Quit();
// Opens the clip at x, y in the parent (its natural size when width is 0), audio on or off.
int Avi_Open(const char* path, HWND parent, int x, int y, int width, int height, int audio);
// Opens and plays from frame 0 to last_frame (-1: to the end).
int Avi_Play(const char* path, HWND parent, int x, int y, int width, int height, int audio, int last_frame);
int Avi_Stop();
int Avi_Pause();
int Avi_Resume();
// Plays the open clip from first to last (-1 each: its end of the clip).
int Avi_Start(int first_frame, int last_frame);
int Avi_Audio(int on);
int Avi_Length();
int Avi_GetSpeed();
// The playback speed a / b of normal.
int Avi_SetSpeed(unsigned int a, unsigned int b);
int Avi_GetCurrent();
int Avi_SetCurrent(int frame);
int Avi_IsInit();
int Avi_IsOpen();
int Avi_IsPlay();
int Avi_IsPause();
}
#pragma GCC visibility pop
