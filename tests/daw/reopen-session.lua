-- Opens the saved "persist" snapshot in a fresh Ardour, checks the settings it restored and saves it again.
-- Arguments: session folder, snapshot name, plug-in type (VST3 or LV2).
local dir, snapshotName, kind = arg[1], arg[2], arg[3]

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
if not marlune:to_insert ():has_sidechain () then fail ("the sidechain input is gone") end

-- Values in 0..1 of each control's range, as the session was built with; Ardour names a VST3 parameter by its
-- name and an LV2 one by its property, "<plug-in URI>:<parameter ID>".
--
-- Ardour 7.3 keeps an LV2 plug-in's parameters (its patch:writable properties) in controls that hold only the
-- last value Ardour itself set: the session file stores none, and the values the plug-in reports (patch:Set on its
-- output) reach the plug-in object but never the controls. After reopening they read the bottom of their ranges,
-- however the restored plug-in is set, until the user, automation or a script sets them. They are listed for the
-- record; run-ardour-test checks the settings of an LV2 instance in the state Ardour saves from it.
local checkControls = kind ~= "LV2"
local expected = { ["Note length"] = 4 / 7, Mode = 0, Amount = 1, Lookahead = 1 }
local ids = { Amount = "amount", Mode = "mode", ["Note length"] = "noteLength", Lookahead = "lookahead" }
local automatable = marlune:to_automatable ()
for parameter in automatable:all_automatable_params ():iter () do
  local control = automatable:automation_control (parameter, false)
  local name = control:name ()
  for label, parameterId in pairs (ids) do
    if expected[label] and (name == label or name:sub (-#parameterId - 1) == ":" .. parameterId) then
      local range = control:desc ()
      local value = (control:get_value () - range.lower) / (range.upper - range.lower)
      say ((checkControls and "restored " or "Ardour's control shows ") .. label .. " = " .. value)
      if checkControls and math.abs (value - expected[label]) > 1e-4 then fail (label .. " came back as " .. value) end
      expected[label] = nil
    end
  end
end
if next (expected) then fail ("parameters missing after reopening: " .. next (expected)) end

Session:save_state ("", false, false, false, false, false)
close_session ()
say ("MARLUNE-DAW-DONE")
