// The classes this server creates and registers, in registration order, with what their registry entries need.
#pragma once

#include "platform/com/ServerModule.h"

const korvane::com::ServerInfo& ZTServerInfo();
