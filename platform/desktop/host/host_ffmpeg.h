// FFmpeg's libraries, loaded when the first movie is opened instead of at start-up:
// with their codecs they pull in more than a hundred shared libraries that most
// programs never use.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace corvane::host {

// Every FFmpeg function the movie player calls, as (library, name).
#define CORVANE_FFMPEG_FUNCTIONS(X)                                                                  \
    X(avutil, av_channel_layout_default)                                                             \
    X(avutil, av_channel_layout_uninit)                                                              \
    X(avutil, av_frame_alloc)                                                                        \
    X(avutil, av_frame_free)                                                                         \
    X(avutil, av_frame_unref)                                                                        \
    X(avutil, av_log_set_level)                                                                      \
    X(swresample, swr_alloc_set_opts2)                                                               \
    X(swresample, swr_close)                                                                         \
    X(swresample, swr_convert)                                                                       \
    X(swresample, swr_free)                                                                          \
    X(swresample, swr_get_out_samples)                                                               \
    X(swresample, swr_init)                                                                          \
    X(swscale, sws_freeContext)                                                                      \
    X(swscale, sws_getCachedContext)                                                                 \
    X(swscale, sws_scale)                                                                            \
    X(avcodec, av_packet_alloc)                                                                      \
    X(avcodec, av_packet_free)                                                                       \
    X(avcodec, av_packet_unref)                                                                      \
    X(avcodec, avcodec_alloc_context3)                                                               \
    X(avcodec, avcodec_find_decoder)                                                                 \
    X(avcodec, avcodec_flush_buffers)                                                                \
    X(avcodec, avcodec_free_context)                                                                 \
    X(avcodec, avcodec_open2)                                                                        \
    X(avcodec, avcodec_parameters_to_context)                                                        \
    X(avcodec, avcodec_receive_frame)                                                                \
    X(avcodec, avcodec_send_packet)                                                                  \
    X(avformat, av_find_best_stream)                                                                 \
    X(avformat, av_read_frame)                                                                       \
    X(avformat, av_seek_frame)                                                                       \
    X(avformat, avformat_close_input)                                                                \
    X(avformat, avformat_find_stream_info)                                                           \
    X(avformat, avformat_open_input)                                                                 \
    X(avformat, avformat_seek_file)

struct Ffmpeg {
#define CORVANE_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    CORVANE_FFMPEG_FUNCTIONS(CORVANE_FFMPEG_MEMBER)
#undef CORVANE_FFMPEG_MEMBER
};

// Loads the libraries on the first call (they stay loaded). Null when one of them or
// one of its functions is missing; the reason goes to standard error once.
const Ffmpeg* LoadFfmpeg();

// The loaded functions; only valid after LoadFfmpeg() succeeded.
const Ffmpeg& Ff();

}  // namespace corvane::host
