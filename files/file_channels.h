// The language's eight numbered file channels, and the file-size, delete and
// slash commands beside them. Names are used as given: channels never look into
// the packed resource containers.
//
// A bad channel number (not 0 to 7, or NaN) ends the program with RuntimeError 7;
// a read or write that fails or finds the channel closed ends it with 3.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"
#include "files/file_record.h"

namespace corvane {

struct FileChannel : FileRecord {};

inline constexpr int kFileChannelCount = 8;
// All closed at start (constant-initialised, so usable before any constructor runs).
extern FileChannel fileChannels[kFileChannelCount];

// readOnly 0: the file is deleted and created new (size 0); otherwise an existing
// file is opened for reading. Closes what was open on the channel first, also when
// the open fails. Answers 1.0 when the file is open, else 0.0.
double OpenChannel(double channel, const RuntimeString& fileName, double readOnly);
void CloseChannel(double channel);
// 1.0 when position >= size.
double IsChannelAtEnd(double channel);

// Little-endian fields: unsigned byte, word and long, IEEE double.
double ReadChannelByte(double channel);
double ReadChannelWord(double channel);
double ReadChannelLong(double channel);
double ReadChannelDouble(double channel);
// `count` bytes, cut at the first zero byte; position grows by the whole count.
// A count that reads nothing (host::ChannelCountReadsNothing) answers the empty
// string without looking at the channel.
RuntimeString ReadChannelBytes(double channel, double count);
// A line of up to 1024 bytes, without its line feed and a carriage return before it.
RuntimeString ReadChannelLine(double channel);
double ReadChannelLineNumber(double channel);

// Integer fields take the low bits of the number as host::ChannelFieldBits makes it.
void WriteChannelByte(double channel, double value);
void WriteChannelWord(double channel, double value);
void WriteChannelLong(double channel, double value);
void WriteChannelDouble(double channel, double value);
void WriteChannelBytes(double channel, const RuntimeString& text);
// The text and "\r\n" in one write.
void WriteChannelLine(double channel, const RuntimeString& text);
void WriteChannelNumberLine(double channel, double value);

// Size in bytes; 0.0 when the file does not open.
double QueryFileSize(const RuntimeString& fileName);
// Deletes the file; a failure is silent. Each program's own (the desktop never
// deletes a folder; the handheld removes the name as given, as the C library does).
void RemoveFile(const RuntimeString& fileName);
// Every "\" of the string becomes "/".
void ToForwardSlashes(RuntimeString& text);

// Exit clean-up: closes every open channel, from 7 down to 0.
void CloseAllFileChannels();

}  // namespace corvane
