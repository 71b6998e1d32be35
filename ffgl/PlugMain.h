// The library's two exports, as the host calls them.
#pragma once

#include "ffgl/FFGLTypes.h"
#include "platform/Export.h"

QG_EXPORT FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID);
QG_EXPORT void SetLogCallback(LogCallbackFunction callback);
