#pragma once
#include <string>
#include <vector>

// A moxprobe script: one command a line, '#' starts a comment line.
//   wait MS | move X Y | down X Y [PRESSURE] | up X Y | dblclick X Y | rdown X Y | rup X Y
//   wheel X Y DELTA | pen X Y PRESSURE [eraser] | key VK | keyup VK | char TEXT
//   touch ID X Y down|move|up | drop PATH | clip-image PATH | answer-file PATH
//   answer-file-filter N PATH | answer-print PDF-PATH [COPIES] | answer-dialog ID
//   open-dialog NAME [WORDS] | wait-ads MS | wait-mail MS | wait-download MS | online
//   shot FILE.png | dump FILE.json
//   selection FILE.png | layer N FILE.png | stack FILE | close | quit
// answer-file-filter also chooses the box's filter N (1-based); answer-print answers the next
// print dialog with a PDF file (no path cancels it); open-dialog runs a dialog by name inside
// the program and prints its answer ("dialog ...") on standard output. selection writes the
// document's selection as a grey picture (outside black, inside white, border cells grey),
// layer the pixels of layer N with its alpha. stack writes the document's layer stack byte for
// byte (count, current, size, and each layer's visible flag, opacity, name, kind, planes,
// painted box and thumbnail), for comparing two states with cmp. wait-ads waits (real time, at
// most MS) for the program's ad download to end, without advancing its clock; wait-mail likewise
// for the mail programs it handed messages to, and wait-download for the picture it fetches from
// an address (the download box then ends on its next timer tick). online makes the program take the
// machine as connected to the internet, whatever its network interfaces say. close asks the program to close as
// a window manager's close button does (with its questions); quit ends it without them.
// VK is a number (decimal or 0x..), a letter or digit, or a key name (RETURN, ESCAPE, TAB,
// BACK, SPACE, LEFT, RIGHT, UP, DOWN, HOME, END, PRIOR, NEXT, INSERT, DELETE, SHIFT, CONTROL,
// MENU, F1..F12), with or without "VK_".

struct probe_command {
    int line = 0;
    std::string name;
    std::vector<long> numbers; // numeric arguments in order
    double pressure = -1;      // down and pen: the pressure, -1 when not given
    bool eraser = false;
    std::string text; // char, drop, clip-image, answer-file, shot, dump; touch: the phase
};

// Parses the whole script; false with a message naming the line on the first error.
bool parse_probe_script(const std::string& source, std::vector<probe_command>* commands, std::string* error);

// The virtual-key code of a key argument, or -1.
int probe_key_code(const std::string& word);
