# A first script: moxel prints the greeting.
puts "Hello from Moxel"
