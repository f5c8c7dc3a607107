// "custom.xml": the user's account, watch lists, tags, version cache, list
// fields and view settings.
#include "UserFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each reader runs in turn on the same loaded document and every result is dropped, so only a
    // crash or a sanitizer report fails an input.
    fuzz::readUserFile(TCfgDoc::CustomXML, data, size, [](TDataService& ds) {
        TConfigDocs& docs = ds.mDocs();
        (void)docs.mReadUser();
        (void)docs.mReadStockTags();
        (void)docs.mReadCRCs();
        (void)docs.mGetEnteredZX(QString());
        (void)docs.mReadPanelWidth();
        (void)docs.mReadNewsHeight();
        (void)docs.mReadZSSettings();
        (void)docs.mReadASSettings();
        (void)docs.mReadOverlySettings();
        docs.mLoadPLFields();
        docs.mResetPLCusFields();
        docs.mLoadPLCusFields();
        // Watch lists are loaded through the service rather than the documents.
        ds.mLoadZXGs();
    });
    return 0;
}
