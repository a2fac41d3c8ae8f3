! Stops that come back to a Fortran program through its stop handler
! (kelvor_set_stop_handler of the module), which records and returns: a
! failed first load and calls on the empty slot return; the set then loads
! and evaluates; a member out of range leaves it as it was.
!
! usage: fortran_stops SETFILE (exit status 1 on a mismatch)
module stop_record
  use, intrinsic :: iso_c_binding, only: c_int, c_ptr
  use kelvor, only: kelvor_text
  implicit none
  integer :: calls = 0, last_status = 0
  character(len=:), allocatable :: last_message
contains
  subroutine on_stop(status, message) bind(c)
    integer(c_int), value :: status
    type(c_ptr), value :: message
    calls = calls + 1
    last_status = status
    last_message = kelvor_text(message)
  end subroutine
end module stop_record

program fortran_stops
  use, intrinsic :: iso_c_binding, only: c_funloc, c_funptr, c_associated, c_null_funptr
  use, intrinsic :: ieee_arithmetic, only: ieee_is_nan
  use kelvor
  use stop_record
  implicit none
  character(len=200) :: setfile
  integer :: status
  integer(kind=4) :: n, member
  double precision :: x, q, f(-6:6), g(-6:6)
  type(c_funptr) :: previous

  call get_command_argument(1, setfile, status=status)
  if (status /= 0) stop 2
  previous = kelvor_set_stop_handler(c_funloc(on_stop))
  if (c_associated(previous)) call fail('a handler was set before')

  ! A first load that fails, and calls on the slot it left empty.
  call initpdfsetbynamem(1, './no-such.set')
  if (calls /= 1 .or. last_status /= 1) call fail('the failed load')
  if (index(last_message, 'kelvor: cannot open set file ./no-such.set') /= 1) &
      call fail('the failed load''s message')
  x = 0.01d0
  q = 10.0d0
  call evolvepdfm(1, x, q, f)
  if (calls /= 2 .or. last_message /= 'kelvor: evolvepdfm: slot 1 holds no set') &
      call fail('evolvepdfm on the empty slot')
  if (.not. ieee_is_nan(alphaspdfm(1, q)) .or. calls /= 3) call fail('alphaspdfm of a stopped call')

  ! The program goes on: the set loads and evaluates.
  call initpdfsetbynamem(1, trim(setfile))
  call numberpdfm(1, n)
  call evolvepdfm(1, x, q, f)
  if (calls /= 3 .or. n /= 2 .or. .not. (f(0) > 0.0d0)) call fail('the load after the failed one')

  ! A member out of range: the slot keeps its member and densities.
  member = 9
  call initpdfm(1, member)
  if (calls /= 4 .or. index(last_message, 'kelvor: initpdfm: member 9 is outside 0..2') /= 1) &
      call fail('the member out of range')
  call evolvepdfm(1, x, q, g)
  if (any(transfer(g, 0_8, 13) /= transfer(f, 0_8, 13))) call fail('slot 1 after the stops')

  previous = kelvor_set_stop_handler(c_null_funptr)
  if (.not. c_associated(previous, c_funloc(on_stop))) call fail('the handler set')
  write (*, '(a)') 'fortran stops: ok'

contains

  subroutine fail(what)
    character(len=*), intent(in) :: what
    write (*, '(2a)') 'mismatch: ', what
    if (allocated(last_message)) write (*, '(2a)') 'last message: ', last_message
    stop 1
  end subroutine

end program fortran_stops
