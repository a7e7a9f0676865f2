// SPDX-License-Identifier: Apache-2.0
#pragma once

// The object a plug-in's factory hands out, whatever its interface: the host holds a pointer to
// the first field, the pointer to the object's function table; then the factory's ID (the
// factory counts as in use while the object lives) and the reference count. Both plug-ins'
// query, retain and release entry points are these few lines.

#include "platform/plugin/FactoryRegistry.h"
#include "platform/plugin/PlugInInterfaces.h"

#include <new>

namespace quillane::plugin {

template<typename Table> struct PlugInObject {
    Table *conduitInterface = nullptr;
    Uuid factoryID;
    PlugInRefCount refCount = 0;
    bool ownsTable = false;

    // An object with one reference over a table that outlives it (one shared by all objects);
    // nullptr when memory ran out.
    static PlugInObject *create(Table &sharedTable, const Uuid &factoryID)
    {
        return make(&sharedTable, false, factoryID);
    }
    // An object with one reference and its own copy of `model`, which queries may fill in.
    static PlugInObject *createWithOwnTable(const Table &model, const Uuid &factoryID)
    {
        auto *table = new (std::nothrow) Table(model);
        if (!table)
            return nullptr;
        PlugInObject *object = make(table, true, factoryID);
        if (!object)
            delete table;
        return object;
    }
    static void destroy(PlugInObject *object)
    {
        if (!object)
            return;
        const Uuid factory = object->factoryID;
        if (object->ownsTable)
            delete object->conduitInterface;
        delete object;
        removeInstanceForFactory(factory);
    }

    static PlugInRefCount addRef(void *thisInstance)
    {
        return ++static_cast<PlugInObject *>(thisInstance)->refCount;
    }
    // The object goes when its last reference does; a release past zero does nothing.
    static PlugInRefCount release(void *thisInstance)
    {
        auto *object = static_cast<PlugInObject *>(thisInstance);
        if (object->refCount == 0)
            return 0;
        const PlugInRefCount count = --object->refCount;
        if (count == 0)
            destroy(object);
        return count;
    }
    // A query's answer: the object itself with one more reference when the interface was
    // `accepted`, else no object and kPlugInNoInterface.
    static PlugInResult answerQuery(void *thisInstance, bool accepted, void **ppv)
    {
        if (!accepted) {
            *ppv = nullptr;
            return kPlugInNoInterface;
        }
        addRef(thisInstance);
        *ppv = thisInstance;
        return kPlugInOK;
    }

private:
    static PlugInObject *make(Table *table, bool ownsTable, const Uuid &factoryID)
    {
        auto *object = new (std::nothrow) PlugInObject;
        if (!object)
            return nullptr;
        object->conduitInterface = table;
        object->factoryID = factoryID;
        object->refCount = 1;
        object->ownsTable = ownsTable;
        addInstanceForFactory(factoryID);
        return object;
    }
};

} // namespace quillane::plugin
