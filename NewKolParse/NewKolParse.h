// NewKolParse: the tokenizer and highlighter of KolTintwell. No GUI in here.
#pragma once

#include "ByteStream.h"
#include "SourceParser.h"
#include "TokenRules.h"
