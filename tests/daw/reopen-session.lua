-- Opens the saved "persist" snapshot in a fresh Ardour, checks the settings it restored and saves it again.
-- Arguments: session folder, snapshot name.
local dir, snapshotName = arg[1], arg[2]

-- Printed lines go to a file, which the C library buffers: flush each so a hang shows where it happened.
local function say (line)
  print (line)
  io.stdout:flush ()
end

local function fail (what)
  say ("MARLUNE-DAW-FAILED " .. what)
  error (what)
end

assert (load_session (dir, snapshotName), "could not load the session")
local bass = Session:route_by_name ("Bass")
if bass:isnil () then fail ("no Bass track") end
local marlune = bass:nth_plugin (0)
if marlune:isnil () or marlune:display_name () ~= "Marlune" then fail ("Marlune is not on the Bass track") end
local plugin = marlune:to_insert ():plugin (0)
if not marlune:to_insert ():has_sidechain () then fail ("the sidechain input is gone") end

local expected = { Length = 2 / 3, Mode = 0, Amount = 1, Lookahead = 1 }
local n = 0
for i = 0, plugin:parameter_count () - 1 do
  if plugin:parameter_is_input (i) then
    local label = plugin:parameter_label (i)
    local value = ARDOUR.LuaAPI.get_processor_param (marlune, n, true)
    if expected[label] then
      say ("restored " .. label .. " = " .. value)
      if math.abs (value - expected[label]) > 1e-4 then fail (label .. " came back as " .. value) end
      expected[label] = nil
    end
    n = n + 1
  end
end
if next (expected) then fail ("parameters missing after reopening: " .. next (expected)) end

Session:save_state ("", false, false, false, false, false)
close_session ()
say ("MARLUNE-DAW-DONE")
