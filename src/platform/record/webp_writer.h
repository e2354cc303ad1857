// webp_writer.h -- bbstro-record's animated WebP: common/webp_encoder.h's, the web editor's
// bytes too.
#pragma once

#include <memory>
#include <string>

#include "platform/record/writers.h"

// Opens the output for an animated WebP; null with `error` set on failure.
std::unique_ptr<FrameSink> openWebpSink(const OutputRequest& request, std::string& error);
