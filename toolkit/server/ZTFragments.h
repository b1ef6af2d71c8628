// ZTFragments: the 1-based collection of the fragments of one fragmentation.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTItemCollection.h"

class ZTFragments : public ZTItemCollection<ZTFragments, IZTFragments> {};
