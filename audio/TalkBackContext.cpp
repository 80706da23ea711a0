/*
 * Builds a talk-back context whole or not at all: a refused FIFO allocation, a failed encoder Init
 * or std::bad_alloc gives null.
 */
#include "audio/TalkBackContext.h"

#include <new>

std::unique_ptr<TalkBackContext> TalkBackContext::Create() {
  try {
    auto context = std::make_unique<TalkBackContext>();
    context->fifo = std::make_unique<CBlockFIFO>();
    if (!context->fifo->Alloc(kFifoBytes)) return nullptr;
    context->fifo->Reset();
    // input counts samples, not bytes: 16000 / 2 = 8000 elements.
    context->input.resize(kBufferBytes / sizeof(int16_t));
    context->output.resize(kBufferBytes);
    context->encoder = std::make_unique<G72XEncoder>();
    if (!context->encoder->Init(G72XEncoder::kG711MuLaw)) return nullptr;
    return context;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
