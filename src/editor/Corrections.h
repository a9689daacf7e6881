#pragma once

namespace trevalon {}
