// ALSA (the microphone) and spandsp (the G.726 coder) are opened on their first use, not with the
// plug-in: most hosts never talk to a camera, and the two, with the TIFF, JPEG and WebP libraries
// spandsp brings along, would cost every host process a megabyte and the plug-in's load their
// linking. Each table is filled once; null when its library cannot be opened (told once).
#pragma once

#include <alsa/asoundlib.h>

// spandsp's headers need the fixed-width integer types (and telephony.h) declared first.
#include <spandsp/telephony.h>

#include <spandsp/g726.h>

struct AlsaFunctions {
  decltype(&snd_pcm_open) open;
  decltype(&snd_pcm_set_params) setParams;
  decltype(&snd_pcm_state) state;
  decltype(&snd_pcm_prepare) prepare;
  decltype(&snd_pcm_start) start;
  decltype(&snd_pcm_drop) drop;
  decltype(&snd_pcm_recover) recover;
  decltype(&snd_pcm_wait) wait;
  decltype(&snd_pcm_readi) readi;
  decltype(&snd_pcm_close) close;
};

struct G726Functions {
  decltype(&g726_init) init;
  decltype(&g726_encode) encode;
  decltype(&g726_free) free;
};

const AlsaFunctions* Alsa();
const G726Functions* G726();
