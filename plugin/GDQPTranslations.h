// GDQPTranslations: the plug-in's texts in the user's language while the
// inner layer runs: its string files ("DQP" files of the strings folder,
// special folder 22) are read on demand, the string pool's language is set,
// and "Plugin_<language>.qm" of that folder, when present, translates the
// dialog's Qt texts (the translator leaves the application with this object).
#pragma once

#include <memory>

class QTranslator;

class GDQPTranslations {
public:
    GDQPTranslations();
    ~GDQPTranslations();

private:
    std::unique_ptr<QTranslator> fTranslator;
};
