// NewKolParse: the tokenizer and highlighter of KolTintwell. No GUI in here.
#pragma once

#include "ByteStream.h"
#include "CharFormat.h"
#include "HtmlPage.h"
#include "Keywords.h"
#include "MemoryRichEdit.h"
#include "RichEdit.h"
#include "SourceParser.h"
#include "StyleTable.h"
#include "SyntaxHighlighter.h"
#include "TextEncoding.h"
#include "TokenRules.h"
