// The files the capture keys make in the working directory. A screenshot is
// written whole under a name of its own first and only then given its number;
// a recording's file, written as it records, is made only if its name is
// free. Either way a name that is taken, by a file, a folder or a link (even
// one to nothing), is neither replaced nor followed, so two games never write
// over each other's captures. Each system has its own file behind the calls
// (platform/posix/capture_file.cpp, platform/windows/).
#pragma once

#include <array>
#include <span>

// A written file that has no capture's name yet.
using CaptureDraft = std::array<char, 64>;

// A new file in the working directory holding `bytes`, every write and the
// close checked: 0 with its name in `draft`, else the reason (an errno value),
// and then no file is left.
int writeCaptureDraft(std::span<const unsigned char> bytes, CaptureDraft& draft);

// The draft under `name` if nothing has that name: 0, and the draft's own name
// is gone. EEXIST when something has it, else the reason (an errno value); the
// draft stays either way.
int claimCaptureName(const CaptureDraft& draft, const char* name);

// Removes a draft that was given no name.
void discardCaptureDraft(const CaptureDraft& draft);

// A new file named `name`, open for writing and made only if nothing had that
// name: its descriptor (one the C library's fdopen takes), or -1 with the
// reason in `error` (an errno value: EEXIST when the name is taken).
int openNewCaptureFile(const char* name, int& error);
// Closes a descriptor of openNewCaptureFile's that nothing took over.
void closeCaptureFile(int fd);
