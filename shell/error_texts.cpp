/*
 * Maps a failed HRESULT to a fixed UTF-16 message for each family of calls, by a switch whose
 * default gives that family's general text. The results are string literals that last for the
 * whole program and need not be freed. The ShowError reporters and OnInitDialog's COM start are
 * the callers that show them.
 */
#include "shell/error_texts.h"

const char16_t* CreateInstanceErrorText(HRESULT code) {
    switch (code) {
    case E_NOINTERFACE:
        return u"The specified class does not implement the requested interface,\n or the "
               u"controlling IUnknown does not expose the requested interface.";
    case CLASS_E_NOAGGREGATION:
        return u"This class cannot be created as part of an aggregate.";
    case REGDB_E_CLASSNOTREG:
        return u"The specified class is not registered in the registration database, \nthe type "
               u"of server you requested in the CLSCTX enumeration is not registered,\n or the "
               u"values for the server types in the registry are corrupt.";
    // Codes not listed, E_OUTOFMEMORY for instance, get this general text.
    default:
        return u"The system can not create an instance of the specified object class.";
    }
}

const char16_t* AddFilterErrorText(HRESULT code) {
    switch (code) {
    case E_NOINTERFACE:
        return u"The source filter does not support the IFileSourceFilter interface.";
    case E_POINTER:
        return u"NULL pointer argument.";
    case VFW_E_NOT_FOUND:
        return u"File or object not found.";
    case VFW_E_UNKNOWN_FILE_TYPE:
        return u"The media type of this file was not recognized.";
    case VFW_E_CANNOT_LOAD_SOURCE_FILTER:
        return u"The source filter for this file could not be loaded.";
    case E_OUTOFMEMORY:
        return u"Insufficient memory.";
    // Any code other than the six above, such as E_FAIL, lands here.
    default:
        return u"The system can not add a source filter for a specified file to the filter graph.";
    }
}

const char16_t* SetFiltergraphErrorText(HRESULT code) {
    switch (code) {
    case E_POINTER:
        return u"NULL pointer argument.";
    case E_UNEXPECTED:
        return u"Unknown error.";
    default:
        return u"The system can not specify a filter graph for the capture graph builder to use.";
    }
}

// E_POINTER and VFW_E_NOT_CONNECTED have their own texts; every other code reports that the
// window's size could not be read.
const char16_t* VideoWindowErrorText(HRESULT code) {
    switch (code) {
    case E_POINTER:
        return u"NULL pointer.";
    case VFW_E_NOT_CONNECTED:
        return u"The video renderer filter is not connected.";
    default:
        return u"The system can not retrieve the size of the video window.";
    }
}

// OnInitDialog calls this for any CoInitialize result other than S_OK, so an already-initialised
// thread (S_FALSE) gets its own text here and the dialog's initialisation stops there.
const char16_t* ComInitializeErrorText(HRESULT code) {
    switch (code) {
    case RPC_E_CHANGED_MODE:
        return u"A previous call to CoInitializeEx specified the concurrency model for this thread "
               u"as multithread apartment (MTA). \nIf running Windows 2000, this could also mean "
               u"that a change from neutral-threaded apartment to single-threaded apartment "
               u"occurred. ";
    case S_FALSE:
        return u"The COM library is already initialized on this thread.";
    default:
        return u"The system can not initialize the COM library on the current thread.";
    }
}
