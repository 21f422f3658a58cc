// A screen of its own.
#pragma once
