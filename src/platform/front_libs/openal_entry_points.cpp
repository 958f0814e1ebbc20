// OpenAL Soft's entry points the audio backend uses, opened on first use (front_libs.h).
// Calling an OpenAL function this list lacks fails to link: add it here with its arity.
#include <AL/al.h>
#include <AL/alc.h>

#include "platform/front_libs/entry_point.h"

TS_ENTRY_POINT5(OpenAl, alBufferData)
TS_ENTRY_POINT2(OpenAl, alDeleteBuffers)
TS_ENTRY_POINT2(OpenAl, alDeleteSources)
TS_ENTRY_POINT1(OpenAl, alDistanceModel)
TS_ENTRY_POINT1(OpenAl, alDopplerFactor)
TS_ENTRY_POINT2(OpenAl, alGenBuffers)
TS_ENTRY_POINT2(OpenAl, alGenSources)
TS_ENTRY_POINT0(OpenAl, alGetError)
TS_ENTRY_POINT1(OpenAl, alGetProcAddress)
TS_ENTRY_POINT3(OpenAl, alGetSourcef)
TS_ENTRY_POINT3(OpenAl, alGetSourcei)
TS_ENTRY_POINT1(OpenAl, alIsExtensionPresent)
TS_ENTRY_POINT4(OpenAl, alListener3f)
TS_ENTRY_POINT2(OpenAl, alListenerf)
TS_ENTRY_POINT2(OpenAl, alListenerfv)
TS_ENTRY_POINT5(OpenAl, alSource3f)
TS_ENTRY_POINT1(OpenAl, alSourcePlay)
TS_ENTRY_POINT1(OpenAl, alSourceRewind)
TS_ENTRY_POINT1(OpenAl, alSourceStop)
TS_ENTRY_POINT3(OpenAl, alSourcef)
TS_ENTRY_POINT3(OpenAl, alSourcei)
TS_ENTRY_POINT1(OpenAl, alcCloseDevice)
TS_ENTRY_POINT2(OpenAl, alcCreateContext)
TS_ENTRY_POINT1(OpenAl, alcDestroyContext)
TS_ENTRY_POINT0(OpenAl, alcGetCurrentContext)
TS_ENTRY_POINT2(OpenAl, alcIsExtensionPresent)
TS_ENTRY_POINT1(OpenAl, alcMakeContextCurrent)
TS_ENTRY_POINT1(OpenAl, alcOpenDevice)
