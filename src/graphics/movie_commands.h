// The seven movie commands (plain functions over the script's arguments; movie_wait is a
// waiting command of its own) and their registration, called from GraphicsCommandsRegister.
#pragma once
#include <optional>
#include <string>

// Registry value that guards a movie start: "1" from before the start until after it.
constexpr const char* kMovieGuardFlag = "AbnormalMovieTerminateFlg";

// Host path of a movie: the name itself under the current folder, else "movie\<name>"; "" when
// neither is a file. Movies are loose files, never archive members.
std::string MovieFindFile(const char* name);

int movie_play(const char* file, std::optional<int> stop_sound = std::nullopt, std::optional<int> x = std::nullopt,
               std::optional<int> y = std::nullopt, std::optional<int> w = std::nullopt,
               std::optional<int> h = std::nullopt);
int movie_play_loop(const char* file, std::optional<int> stop_sound = std::nullopt,
                    std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
                    std::optional<int> w = std::nullopt, std::optional<int> h = std::nullopt);
int movie_play_range(const char* file, int start_ms, int end_ms, std::optional<int> stop_sound = std::nullopt,
                     std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
                     std::optional<int> w = std::nullopt, std::optional<int> h = std::nullopt);
int movie_stop();
int movie_is_playing();
int movie_set_volume(int volume);
// movie_wait [skippable = 1]: non-zero while it waits (runs again next pass).
int MovieWaitCommand(int argc, int discard);

void MovieCommandsRegister();
