// shared host-level test helpers live here
