/*
 * Keeps one process-wide table of registered classes, each a CLSID with its name, allowed contexts
 * and factory, behind one mutex. RegisterClass adds or replaces entries. CoCreateInstance finds
 * the factory through FindFactory, asks the fault point named after the class, and then makes the
 * object and queries it for the wanted interface.
 */
#include "platform/com/class_table.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/fault_point.h"

namespace platform::com {
namespace {

struct ClassEntry {
    CLSID clsid;
    std::u16string name;
    DWORD contexts;
    ClassFactory factory;
};

struct ClassTable {
    std::mutex lock;
    std::vector<ClassEntry> entries;
};

ClassTable& Storage() {
    // The table is built on first use, so classes registered while the program starts need no
    // ordering against this file's statics.
    static ClassTable table;
    return table;
}

// The factory of `clsid` for one of `contexts`; REGDB_E_CLASSNOTREG when there is none.
HRESULT FindFactory(REFCLSID clsid, DWORD contexts, ClassFactory* factory, std::u16string* name) {
    ClassTable& table = Storage();
    std::lock_guard guard(table.lock);
    for (const ClassEntry& entry : table.entries) {
        if (entry.clsid == clsid) {
            // RegisterClass keeps one entry per CLSID, so a class registered only for other
            // contexts fails here without searching on.
            if ((entry.contexts & contexts) == 0)
                return REGDB_E_CLASSNOTREG;
            *factory = entry.factory;
            *name = entry.name;
            return S_OK;
        }
    }
    return REGDB_E_CLASSNOTREG;
}

} // namespace

void RegisterClass(REFCLSID clsid, const char16_t* name, DWORD contexts, ClassFactory factory) {
    ClassTable& table = Storage();
    std::lock_guard guard(table.lock);
    for (ClassEntry& entry : table.entries) {
        if (entry.clsid == clsid) {
            entry = { clsid, name, contexts, std::move(factory) };
            return;
        }
    }
    table.entries.push_back({ clsid, name, contexts, std::move(factory) });
}

} // namespace platform::com

HRESULT CoCreateInstance(
    REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    platform::com::ClassFactory factory;
    std::u16string name;
    HRESULT found = platform::com::FindFactory(clsid, context, &factory, &name);
    if (found != S_OK)
        return found;
    // Only registered classes reach the fault point, and before the aggregation check, so an
    // injected result wins over CLASS_E_NOAGGREGATION.
    if (auto injected = platform::InjectedResult("CoCreateInstance", name))
        return *injected;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    IUnknown* instance = factory();
    if (!instance)
        return E_OUTOFMEMORY;
    HRESULT result = instance->QueryInterface(iid, object);
    // The factory's reference is dropped once QueryInterface has added the caller's; on failure
    // the caller holds nothing.
    instance->Release();
    return result;
}
