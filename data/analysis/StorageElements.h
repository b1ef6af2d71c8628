// The one way an element of a compound analysis is replaced: the new element is written whole under a scratch
// name, then put in the place of the old one, which is only removed once the new one has its name.
#pragma once

#include <string>
#include <vector>

class VXStorageBase;

// Puts the element `scratch` of `parent` in the place of `name` and commits the file. The old element is moved
// aside first and goes back when the new one cannot take its name; false then, with the scratch element left.
bool PutElementInPlace(VXStorageBase& parent, const std::string& scratch, const std::string& name);

// The names of the sub-storages (or, with `streams`, the streams) of `parent` in `storage`, less `scratch`: a save
// killed before it put its element in place leaves that element under the scratch name, which the next save
// removes, and listings pass over it. False when the storage layer cannot list them.
bool ElementNamesBut(VXStorageBase& storage, bool streams, const std::string& parent, const std::string& scratch,
                     std::vector<std::string>& out);
