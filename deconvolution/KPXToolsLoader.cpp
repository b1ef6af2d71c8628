#include "deconvolution/KPXToolsLoader.h"

#include <dlfcn.h>

namespace kpx {

KPXToolsLoader::KPXToolsLoader(const std::string& name)
{
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = dlerror();
        error_ = text ? text : "cannot open " + name;
    }
}

KPXToolsLoader::~KPXToolsLoader()
{
    if (handle_)
        dlclose(handle_);
}

void* KPXToolsLoader::lookup(const char* name) const
{
    if (!handle_ || !name)
        return nullptr;
    return dlsym(handle_, name);
}

} // namespace kpx
