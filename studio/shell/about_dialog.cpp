/*
 * Lays out the About dialog: two text lines and a hyperlink stacked in a column beside the
 * standard information icon, with an OK button at the bottom right, and SetSizerAndFit sizes the
 * dialog to that layout.
 */
#include "studio/shell/about_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, 100, "About VyStudio") {
  auto* text = new wxBoxSizer(wxVERTICAL);
  text->Add(new wxStaticText(this, wxID_ANY, "VyStudio Version 1.0"), 0, wxBOTTOM, 4);
  text->Add(new wxStaticText(this, wxID_ANY, "Copyright (C) Quellmark"), 0, wxBOTTOM, 4);
  text->Add(new wxHyperlinkCtrl(this, 1041, "www.quellmark.com", "http://www.quellmark.com/"));
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
           wxALL, 10);
  top->Add(text, 1, wxALL, 10);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 1, wxEXPAND);
  // Because its id is wxID_OK, the default wxWidgets dialog handling closes the dialog when the
  // button is pressed.
  sizer->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(sizer);
}
