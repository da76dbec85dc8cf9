/*
 * Turns the settings and an account's name into the plan its session follows. The account's role
 * picks the folder of places, the caps on them and the hosted game's arguments. Both player roles
 * share HOME/slots under the player caps. Watchers use HOME/watch-slots under the watcher caps,
 * and are refused when watching is off.
 */
#include "launch_plan.hpp"

namespace session {

std::expected<LaunchPlan, std::string> plan_launch(const Settings& settings,
                                                   std::string_view account,
                                                   const std::string& home) {
  const std::optional<Role> role = role_of(settings, account);
  if (!role) {
    return std::unexpected("Rallix could not start: session.conf gives the account " +
                           std::string(account) + " no role");
  }
  const SlotLimits players{settings.max_players, settings.max_per_address};
  switch (*role) {
    case Role::Play: {
      // The arguments begin with the role's name, then the idle limit exactly as the settings hold
      // it.
      std::vector<std::string> arguments{protocol::role_name(Role::Play), "--max-idle-minutes",
                                         settings.max_idle_minutes};
      // A game publishes its state for watchers only where it may be watched.
      if (settings.watching) {
        arguments.insert(arguments.end(), {"--hub", settings.hub_socket});
      }
      return LaunchPlan{*role, home + "/slots", players, std::move(arguments)};
    }
    case Role::Versus:
      // A versus game always gets the hub socket, whether or not watching is on.
      return LaunchPlan{*role,
                        home + "/slots",
                        players,
                        {protocol::role_name(Role::Versus), "--max-idle-minutes",
                         settings.max_idle_minutes, "--hub", settings.hub_socket}};
    case Role::Watch:
      if (!settings.watching) {
        return std::unexpected(std::string("Watching is turned off on this server"));
      }
      return LaunchPlan{*role,
                        home + "/watch-slots",
                        {settings.max_watchers, settings.max_watchers_per_address},
                        {protocol::role_name(Role::Watch), "--hub", settings.hub_socket}};
  }
  // Reached only by a Role value that none of the cases name.
  return std::unexpected(std::string("Rallix could not start: an unknown role"));
}

}  // namespace session
