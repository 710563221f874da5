// Asynchronous file streams: a continuous output file (WAV capture, audio
// dump) double-buffered so the frame loop never waits for the disk. The
// caller fills one buffer while the stream's worker writes the other. Every
// live stream is written out by an exit handler if the process ends first.
// Owner thread only; errors are sticky until the stream is destroyed.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct GenesisHostStream;

// A stream over an open file (the caller opens it before and closes it after
// destroy) with two buffers of capacity bytes. Null for no file, capacity 0,
// a size that overflows, or no exit handler could be registered.
GenesisHostStream* genesis_host_stream_create(FILE* file, uint64_t capacity);
// Copies the bytes into the buffers; each full buffer goes to the worker.
// 1, or 0 for a null stream, null bytes with length > 0, a stream in error
// or a failed earlier write found at this hand-over.
int genesis_host_stream_write(GenesisHostStream* stream, const void* bytes, uint64_t length);
// Formatted writes into the stream. 1 or 0.
int genesis_host_stream_vprintf(GenesisHostStream* stream, const char* format, va_list args);
int genesis_host_stream_printf(GenesisHostStream* stream, const char* format, ...);
// Into the stream when one is given, else straight to file. 1 or 0.
int genesis_host_stream_fprintf(GenesisHostStream* stream, FILE* file, const char* format, ...);
// Hands the current buffer (even an empty one) over with a file flush, without
// waiting. 1 when the stream has no error.
int genesis_host_stream_flush_async(GenesisHostStream* stream);
// Writes everything and flushes the file, waiting. 1 (also for null) when
// nothing failed.
int genesis_host_stream_flush(GenesisHostStream* stream);
// Flushes every live stream. 1 when all succeeded.
int genesis_host_stream_flush_all(void);
// Flushes, stops the worker and frees the stream. The flush result.
int genesis_host_stream_destroy(GenesisHostStream* stream);
