// Shared helpers of the host simulator's tests.
#pragma once

#include <string>

#include "shim/host/HostIDs.h"
#include "shim/hostsim/SimHost.h"

namespace SimHostTestSupport {

// Processes a book export command of every document of the book into the
// PDF (a Windows path), with the values the plug-in gives; the command's
// result.
inline ErrCode ExportBook(SimHost& ioHost, const std::string& inBook, const PMString& inPdf)
{
    ICommand* command = ioHost.CreateCommand(kBookExportCmdBoss);
    auto* data = static_cast<IBookExportData*>(command->QueryInterface(IID_IBOOKEXPORTDATA));
    data->SetBook(ioHost.FindBook(inBook)->GetFile(), nullptr, kTrue);
    data->SetOutputFile(IDFile(inPdf), kTrue);
    const int32_t style = 9640;
    data->SetExportStyle(&style);
    data->SetUIFlags(255);
    const ErrCode result = ioHost.ProcessCommand(command);
    data->Release();
    command->Release();
    return result;
}

}  // namespace SimHostTestSupport
